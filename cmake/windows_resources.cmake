# Gives a Windows program the program's icon and version information, as
# Explorer shows them. DESCRIPTION is in \xNNNN escapes of UTF-16, since
# resource compilers differ in how they read other bytes.
function(juanzhi_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(JUANZHI_TARGET ${target})
  set(JUANZHI_FILE_DESCRIPTION ${description})
  set(JUANZHI_ICON ${PROJECT_SOURCE_DIR}/src/app/juanzhi.ico)
  set(resources ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/src/app/juanzhi.rc.in ${resources} @ONLY)
  target_sources(${target} PRIVATE ${resources})
endfunction()
