// Every id of the main window in one place: its panes and containers, the controls of the six
// tabs and the commands without a control. A control's pop-up help is the text of its id.
#pragma once

// One enumeration, so that ids of different groups mix freely (in a list, a table, a switch).
enum : int {
  // The panes and containers of the main window, and the command of the F5 key.
  IdFolderTree = 200,    // the folder tree; its selection notification changes the folder
  IdFileList = 201,      // list view: the current folder's photographs
  IdMetadataList = 202,  // list view: the rows of the selected file
  IdTabControl = 203,    // the six tabs over the TabPage
  IdPreview = 233,       // the preview pane; a double click opens the file
  IdRefresh = 239,       // F5 in MainAccelerators (resources/quillmark.rc): no control of its own
  IdMainRebar = 240,     // the left column and the right column, side by side
  IdLeftRebar = 241,     // the folder tree above the preview
  IdRightRebar = 242,    // the file list above the InfoPage
  IdHistogram = 257,     // the histogram tool window; it reports being shown or closed

  // The panes of the three containers (the pane ids of their CustomRebar).
  PaneLeftColumn = 243,
  PaneFolderTree = 244,
  PanePreview = 245,
  PaneInfoPage = 246,
  PaneFileList = 247,
  PaneRightColumn = 248,

  // Tab "Name": extension case, renumbering, prefix and suffix, stripping characters.
  IdExtensionToLower = 204,
  IdExtensionToUpper = 205,
  IdRenumber = 206,
  IdRenumberLabel = 207,
  IdRenumberOffset = 208,  // the first number
  IdAddPrefix = 209,
  IdPrefixText = 210,
  IdAddSuffix = 211,
  IdSuffixText = 212,
  IdStripFirst = 213,
  IdStripFirstCount = 214,
  IdStripFirstLabel = 215,
  IdStripFirstUnit = 216,
  IdStripLast = 217,
  IdStripLastCount = 218,
  IdStripLastLabel = 219,
  IdStripLastUnit = 220,
  IdLineBelowExtension = 290,  // etched lines between the groups
  IdLineBelowRenumber = 292,

  // Tab "Image": the quantization tables, the six transforms and the turn by EXIF orientation.
  IdMirrorX = 249,
  IdMirrorY = 250,
  IdRotateRight = 251,
  IdRotate180 = 252,
  IdRotateLeft = 253,
  IdNegative = 254,
  IdRotateByOrientation = 705,  // under the six transform buttons
  IdQuantTableList = 255,
  IdShowQuantTable = 256,

  // Tab "Time": the current time, a chosen time, the repair by an offset (with the EXIF dates).
  IdRepairTimes = 221,
  IdRepairExifDates = 706,  // check box: the repair also shifts the EXIF dates
  IdSetTimeNow = 222,
  IdDatePicker = 223,
  IdTimePicker = 224,
  IdSetChosenTime = 225,
  IdYearLabel = 270,
  IdYearOffset = 271,
  IdMonthLabel = 272,
  IdMonthOffset = 273,
  IdDayLabel = 274,
  IdDayOffset = 275,
  IdHourLabel = 276,
  IdHourOffset = 277,
  IdMinuteLabel = 278,
  IdMinuteOffset = 279,
  IdSecondLabel = 280,
  IdSecondOffset = 281,
  IdLineBelowSetTime = 291,
  IdNameByDate = 730,      // renames the targets by their capture date
  IdDateNameFormat = 731,  // its name format (DateNameFormat)

  // Tab "Metadata": the EXIF block transfer, the export and the location's removal.
  IdExifFrame = 228,
  IdSaveExif = 229,
  IdCopyExif = 230,
  IdReplaceExifFile = 231,
  IdReplaceExifClipboard = 232,
  IdExportList = 258,
  IdRemoveLocation = 707,

  // Tab "Settings": the language, the display switches, the automatic download.
  IdLanguageLabel = 226,
  IdLanguageList = 227,
  IdPreviewSwitch = 234,
  IdImageDataSwitch = 235,
  IdExifSwitch = 236,
  IdXmpSwitch = 237,
  IdHistogramSwitch = 238,
  IdAutoDownloadSwitch = 259,
  IdAutoDownloadFolder = 260,
  IdBrowseFolder = 261,
  IdSubfolderFormat = 262,
  IdSubfolderLabel = 263,
  IdDownloadPerDay = 732,    // a sub-folder for each day (DownloadPerDay)
  IdDownloadKeepBoth = 733,  // both of two same-named photographs kept (DownloadKeepBoth)

  // Tab "About": two frames, the product and maker lines, two links.
  IdProductLine = 321,
  IdPurposeLine = 322,
  IdVersionLine = 323,
  IdCopyrightLine = 324,
  IdMakerLine = 325,
  IdSupportLine = 326,
  IdSpareLineFirst = 327,
  IdSpareLineSecond = 328,
  IdMailLink = 330,
  IdWebLink = 331,
  IdAboutFrameTop = 332,
  IdAboutFrameBottom = 333,
};

// 705-759: the later controls (705-707 and their captions 711-713 taken) and room for the ones still to come (buttons, check boxes, fields). As for every
// control, the text of a control's id is its pop-up help, so the texts of this range are theirs:
// their help texts and their captions. No other text takes an id of this range, except the
// two error texts that were given theirs before it was kept, 724 (a file time the file system
// cannot hold) and 725 (a sub-folder format outside the download folder): no control takes
// those two ids.
