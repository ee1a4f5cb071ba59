# cmake -DPROGRAMS=... -DPLUGINS=... -DDLL_FOLDERS=... -DOBJDUMP=...
#       -DDESTINATION=... [-DSTRIP=...] -P copy_windows_runtime.cmake
# (or included with those variables set, as an install step does; lists
# are joined by |).
# Puts Windows programs' plugins and DLLs beside them, as a program folder
# that runs anywhere: each plugin into DESTINATION/<its kind> (platforms,
# styles), and every DLL that the programs or plugins import, directly or
# through another, found in DLL_FOLDERS. An import found in none of them is
# the system's own (kernel32.dll and the like) and is left out.
cmake_minimum_required(VERSION 3.25)

foreach(list PROGRAMS PLUGINS DLL_FOLDERS)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()

set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${OBJDUMP})

set(copied)
foreach(plugin ${PLUGINS})
  get_filename_component(kind ${plugin} DIRECTORY)
  get_filename_component(kind ${kind} NAME)
  get_filename_component(name ${plugin} NAME)
  file(COPY ${plugin} DESTINATION ${DESTINATION}/${kind})
  list(APPEND copied ${DESTINATION}/${kind}/${name})
endforeach()

file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${PROGRAMS}
  MODULES ${PLUGINS}
  DIRECTORIES ${DLL_FOLDERS}
  RESOLVED_DEPENDENCIES_VAR found
  UNRESOLVED_DEPENDENCIES_VAR system)
foreach(dll ${found})
  get_filename_component(name ${dll} NAME)
  file(COPY ${dll} DESTINATION ${DESTINATION})
  list(APPEND copied ${DESTINATION}/${name})
endforeach()
# Symbols are of no use to a user and double the download.
if(STRIP)
  foreach(file ${copied})
    execute_process(COMMAND ${STRIP} --strip-unneeded ${file} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()
# The list, for a reader of the build's output and for the package check.
list(TRANSFORM found REPLACE ".*/" "")
message(STATUS "DLLs beside the programs: ${found}")
