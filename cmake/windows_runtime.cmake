# Where a Windows build finds the DLLs its Qt programs load (Qt's own and
# mingw's C and C++ runtimes) and the plugins its window needs; and
# juanzhi_copy_windows_runtime(), which puts them beside the programs.
set(JUANZHI_WINDOWS_DLL_FOLDERS)
if(TARGET Qt6::Core)
  get_target_property(qt_core Qt6::Core IMPORTED_LOCATION_RELEASE)
  get_filename_component(qt_bin ${qt_core} DIRECTORY)
  list(APPEND JUANZHI_WINDOWS_DLL_FOLDERS ${qt_bin})
endif()
foreach(runtime libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                  OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${runtime_path}")
    message(FATAL_ERROR "mingw-w64 has no ${runtime}")
  endif()
  get_filename_component(runtime_folder ${runtime_path} DIRECTORY)
  list(APPEND JUANZHI_WINDOWS_DLL_FOLDERS ${runtime_folder})
endforeach()
list(REMOVE_DUPLICATES JUANZHI_WINDOWS_DLL_FOLDERS)


# The platforms the window runs on (offscreen for tests) and its look.
set(JUANZHI_WINDOWS_PLUGINS)
foreach(plugin QWindowsIntegrationPlugin QOffscreenIntegrationPlugin QWindowsVistaStylePlugin)
  if(TARGET Qt6::${plugin})
    get_target_property(location Qt6::${plugin} IMPORTED_LOCATION_RELEASE)
    list(APPEND JUANZHI_WINDOWS_PLUGINS ${location})
  endif()
endforeach()

# A command that copies into FOLDER the given plugins (each into the folder
# of its kind) and every DLL that the programs and plugins load, found by
# reading their imports, apart from the system's own.
function(juanzhi_copy_runtime_command out folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PROGRAMS;PLUGINS")
  # Lists travel as |-joined words, since a command's words cannot hold ';'.
  list(JOIN arg_PROGRAMS "|" programs)
  list(JOIN arg_PLUGINS "|" plugins)
  list(JOIN JUANZHI_WINDOWS_DLL_FOLDERS "|" folders)
  set(${out}
    ${CMAKE_COMMAND}
    "-DPROGRAMS=${programs}"
    "-DPLUGINS=${plugins}"
    "-DDLL_FOLDERS=${folders}"
    -DOBJDUMP=${CMAKE_OBJDUMP}
    -DDESTINATION=${folder}
    -P ${PROJECT_SOURCE_DIR}/cmake/copy_windows_runtime.cmake
    PARENT_SCOPE)
endfunction()

# Qt's Chinese texts are the same on every system: the build machine's serve.
find_file(JUANZHI_QT_CHINESE qtbase_zh_CN.qm PATHS /usr/share/qt6/translations
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
