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

# Every DLL the folders offer, by its name in lower case: Windows matches
# names without regard to case, and imports are spelt either way.
set(offered)
foreach(folder ${DLL_FOLDERS})
  file(GLOB dlls "${folder}/*.dll")
  foreach(dll ${dlls})
    get_filename_component(name ${dll} NAME)
    string(TOLOWER ${name} key)
    if(NOT DEFINED offered_${key})
      set(offered_${key} ${dll})
    endif()
  endforeach()
endforeach()

set(copied)
set(pending ${PROGRAMS})
foreach(plugin ${PLUGINS})
  get_filename_component(kind ${plugin} DIRECTORY)
  get_filename_component(kind ${kind} NAME)
  get_filename_component(name ${plugin} NAME)
  file(COPY ${plugin} DESTINATION ${DESTINATION}/${kind})
  list(APPEND copied ${DESTINATION}/${kind}/${name})
  list(APPEND pending ${plugin})
endforeach()

# Imports, read with objdump, followed through the DLLs they name.
set(found)
while(pending)
  list(POP_FRONT pending file)
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE headers
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
  foreach(import ${imports})
    string(REGEX REPLACE "^DLL Name: " "" name "${import}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" key)
    if(DEFINED offered_${key} AND NOT key IN_LIST found)
      list(APPEND found ${key})
      list(APPEND pending ${offered_${key}})
      file(COPY ${offered_${key}} DESTINATION ${DESTINATION})
      get_filename_component(copy_name ${offered_${key}} NAME)
      list(APPEND copied ${DESTINATION}/${copy_name})
    endif()
  endforeach()
endwhile()
list(SORT found)
message(STATUS "DLLs beside the programs: ${found}")

# Symbols are of no use to a user and double the download.
if(STRIP)
  foreach(file ${copied})
    execute_process(COMMAND ${STRIP} --strip-unneeded ${file} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()
