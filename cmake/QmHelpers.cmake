# Helpers shared by the subsystem folders: adding portable and Win32 sources, test programs,
# and the generated text tables. A subsystem folder only calls these; it never edits the top level.

# qm_core_sources(file...): portable sources of the core library (both builds).
function(qm_core_sources)
  target_sources(qm_core PRIVATE ${ARGN})
endfunction()

# qm_win_sources(file...): Win32 sources shared by the GUI programs (Windows build only).
function(qm_win_sources)
  if(QM_WINDOWS)
    target_sources(qm_win PRIVATE ${ARGN})
  endif()
endfunction()

# qm_test(NAME name SOURCES ... [LIBS ...] [WINDOWS] [RESOURCES rcfile] [LABELS ...] [TIMEOUT s])
# One gtest program, one ctest entry. WINDOWS: built and run only in the Windows build (under Wine).
function(qm_test)
  cmake_parse_arguments(T "WINDOWS" "NAME;TIMEOUT" "SOURCES;LIBS;RESOURCES;LABELS" ${ARGN})
  if(T_WINDOWS AND NOT QM_WINDOWS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES} ${T_RESOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} qm_core qm_test_support GTest::gtest)
  if(QM_WINDOWS)
    target_link_libraries(${T_NAME} PRIVATE qm_win)
    set_target_properties(${T_NAME} PROPERTIES LINK_FLAGS "-mconsole")
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_color=no)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set(labels ${T_LABELS})
  if(QM_WINDOWS)
    list(APPEND labels wine)
  else()
    list(APPEND labels native)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${labels}"
    ENVIRONMENT "QM_SOURCE_DIR=${CMAKE_SOURCE_DIR};QM_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# qm_add_folders(folder...): adds each listed folder of the calling CMakeLists.txt in order. A
# folder on the list without its CMakeLists.txt is a configure error, never a silent skip. A macro,
# so that what a folder sets with PARENT_SCOPE reaches the folders after it, as add_subdirectory does.
macro(qm_add_folders)
  foreach(_qm_folder ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_qm_folder}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${_qm_folder}/CMakeLists.txt is missing: "
                          "the folder is listed in ${CMAKE_CURRENT_LIST_FILE}")
    endif()
    add_subdirectory(${_qm_folder})
  endforeach()
endmacro()
