; The Quillmark setup: installs the program, the uninstaller and the documents for all users,
; makes the Start-menu folder and the uninstall entry, and writes "install.log" for qmclear.
;
; makensis -DVERSION=1.2a -DVERSION_NUMBER=1.2.0.0 -DSTAGE=<folder of the files to install>
;          -DART=<src/resources/art> -DOUTFILE=<setup.exe> quillmark.nsi
;
; install.log (read by qmclear, line by line, in this order): the installed files relative to
; the installation folder, qmclear.exe last of them; "DIR=" the Start-menu folder and its
; shortcuts; "REG_LM=" the machine's uninstall key, each value of the product's own key and then
; that key itself. Every list below drives both what is written and what the log names, so the
; two cannot drift apart.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define PRODUCT "Quillmark"
!define PRODUCT_NAME "Quillmark v${VERSION}"
!define PUBLISHER "The Quillmark project"
!define PRODUCT_ID "{5E0C41D2-7B93-4C8A-9F15-2D6A8E3B0C47}"
!define UNINSTALL_ROOT "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define UNINSTALL_KEY "${UNINSTALL_ROOT}\${PRODUCT_ID}"
!define MENU_FOLDER "$SMPROGRAMS\${PRODUCT}"
; The uninstaller's shortcut in each language; an upgrade in another language removes the others.
!define UNINSTALL_LINK_ENG "Uninstall Quillmark"
!define UNINSTALL_LINK_SLO "Odstrani Quillmark"
!define UNINSTALL_LINK_CRO "Ukloni Quillmark"

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT_NAME}"
ShowInstDetails show

!define MUI_ICON "${ART}/app.ico"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${ART}/logo.bmp"
!define MUI_WELCOMEFINISHPAGE_BITMAP_STRETCH AspectFitHeight
; No "run the program" box on the finish page: started from here it would run with the setup's
; administrator rights, and its settings would not land where the user's own runs keep them.
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipFolderChoiceOnUpgrade
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

; The order sets the language ids used in .onInit.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Slovenian"
!insertmacro MUI_LANGUAGE "Croatian"

LangString UninstallLink ${LANG_ENGLISH} "${UNINSTALL_LINK_ENG}"
LangString UninstallLink ${LANG_SLOVENIAN} "${UNINSTALL_LINK_SLO}"
LangString UninstallLink ${LANG_CROATIAN} "${UNINSTALL_LINK_CRO}"
LangString NeedAdministrator ${LANG_ENGLISH} "${PRODUCT_NAME} is installed for all users of this computer. Please run the setup as an administrator."
LangString NeedAdministrator ${LANG_SLOVENIAN} "${PRODUCT_NAME} se namesti za vse uporabnike računalnika. Namestitev zaženite kot skrbnik."
LangString NeedAdministrator ${LANG_CROATIAN} "${PRODUCT_NAME} se instalira za sve korisnike računala. Pokrenite instalaciju kao administrator."
LangString RegistryFailed ${LANG_ENGLISH} "The uninstall entry could not be written to the registry."
LangString RegistryFailed ${LANG_SLOVENIAN} "Vnosa za odstranitev ni bilo mogoče zapisati v register."
LangString RegistryFailed ${LANG_CROATIAN} "Unos za uklanjanje nije bilo moguće zapisati u registar."
LangString LogFailed ${LANG_ENGLISH} "The file install.log could not be written; the program could not be uninstalled."
LangString LogFailed ${LANG_SLOVENIAN} "Datoteke install.log ni bilo mogoče zapisati; programa ne bi bilo mogoče odstraniti."
LangString LogFailed ${LANG_CROATIAN} "Datoteku install.log nije bilo moguće zapisati; program ne bi bilo moguće ukloniti."

VIProductVersion "${VERSION_NUMBER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT_NAME} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (c) the Quillmark project (MIT License)"

; ---- What is installed: each list takes the macro that acts on one entry ----

; Files of the installation folder. qmclear.exe comes last: it cannot delete itself and hands
; itself and the folder to the cleanup program.
!macro ProgramFiles ACTION
  !insertmacro ${ACTION} "quillmark.exe"
  !insertmacro ${ACTION} "README.txt"
  !insertmacro ${ACTION} "LICENSE.txt"
  !insertmacro ${ACTION} "qmclear.exe"
!macroend

; Shortcuts of the Start-menu folder: file name and target.
!macro MenuShortcuts ACTION
  !insertmacro ${ACTION} "${PRODUCT}.lnk" "$INSTDIR\quillmark.exe"
  !insertmacro ${ACTION} "$(UninstallLink).lnk" "$INSTDIR\qmclear.exe"
!macroend

; Values of the product's uninstall key: type, name, data. $R0 holds the size in KB.
!macro UninstallValues ACTION
  !insertmacro ${ACTION} Str "DisplayName" "${PRODUCT_NAME}"
  !insertmacro ${ACTION} Str "DisplayVersion" "${VERSION}"
  !insertmacro ${ACTION} Str "Publisher" "${PUBLISHER}"
  !insertmacro ${ACTION} Str "UninstallString" "$\"$INSTDIR\qmclear.exe$\""
  !insertmacro ${ACTION} Str "DisplayIcon" "$INSTDIR\quillmark.exe,0"
  !insertmacro ${ACTION} Str "InstallLocation" "$INSTDIR"
  !insertmacro ${ACTION} DWORD "EstimatedSize" "$R0"
  !insertmacro ${ACTION} DWORD "NoModify" 1
  !insertmacro ${ACTION} DWORD "NoRepair" 1
!macroend

!macro InstallFile NAME
  File "${STAGE}/${NAME}"
!macroend
!macro MakeShortcut NAME TARGET
  CreateShortCut "${MENU_FOLDER}\${NAME}" "${TARGET}" "" "${TARGET}" 0
!macroend
!macro WriteValue TYPE NAME DATA
  WriteReg${TYPE} HKLM "${UNINSTALL_KEY}" "${NAME}" "${DATA}"
!macroend

; install.log lines; $R1 is the open log file.
!macro LogLine TEXT
  FileWrite $R1 "${TEXT}$\r$\n"
!macroend
!macro LogShortcut NAME TARGET
  !insertmacro LogLine "${NAME}"
!macroend
!macro LogValue TYPE NAME DATA
  !insertmacro LogLine "${PRODUCT_ID}\${NAME}"
!macroend

; ---- Start ----

; The language follows the user's, as qmclear's does: English, Slovenian or Croatian, and
; Slovenian for every other language.
Function .onInit
  System::Call 'kernel32::GetUserDefaultLangID() i .r0'
  IntOp $0 $0 & 0x3FF
  ${If} $0 = 0x09
    StrCpy $LANGUAGE ${LANG_ENGLISH}
  ${ElseIf} $0 = 0x1A
    StrCpy $LANGUAGE ${LANG_CROATIAN}
  ${Else}
    StrCpy $LANGUAGE ${LANG_SLOVENIAN}
  ${EndIf}
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_ICONSTOP|MB_OK "$(NeedAdministrator)" /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

; An upgrade goes into the registered installation folder, so that one install.log keeps
; describing one installation.
Function SkipFolderChoiceOnUpgrade
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    Abort
  ${EndIf}
FunctionEnd

Section "-${PRODUCT}"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  !insertmacro ProgramFiles InstallFile

  Delete "${MENU_FOLDER}\${UNINSTALL_LINK_ENG}.lnk"
  Delete "${MENU_FOLDER}\${UNINSTALL_LINK_SLO}.lnk"
  Delete "${MENU_FOLDER}\${UNINSTALL_LINK_CRO}.lnk"
  CreateDirectory "${MENU_FOLDER}"
  !insertmacro MenuShortcuts MakeShortcut

  ${GetSize} "$INSTDIR" "/S=0K" $R0 $1 $2
  ClearErrors
  !insertmacro UninstallValues WriteValue
  ${If} ${Errors}
    Abort "$(RegistryFailed)"
  ${EndIf}

  ClearErrors
  FileOpen $R1 "$INSTDIR\install.log" w
  ${If} ${Errors}
    Abort "$(LogFailed)"
  ${EndIf}
  !insertmacro ProgramFiles LogLine
  !insertmacro LogLine "DIR=${MENU_FOLDER}"
  !insertmacro MenuShortcuts LogShortcut
  !insertmacro LogLine "REG_LM=${UNINSTALL_ROOT}"
  !insertmacro UninstallValues LogValue
  !insertmacro LogLine "${PRODUCT_ID}"
  FileClose $R1
  ${If} ${Errors}
    Abort "$(LogFailed)"
  ${EndIf}
SectionEnd
