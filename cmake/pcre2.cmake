# PCRE2 (its 8-bit library) matches chapter headings by the users' own
# patterns: Debian's on Linux; for Windows, the static copy that
# scripts/pcre2-windows.sh builds from Debian's source, named by
# JUANZHI_PCRE2_ROOT.
set(JUANZHI_PCRE2_ROOT "" CACHE PATH "PCRE2 built for the target (Windows builds)")
add_library(juanzhi_pcre2 INTERFACE)
if(JUANZHI_PCRE2_ROOT)
  find_path(JUANZHI_PCRE2_INCLUDE pcre2.h PATHS ${JUANZHI_PCRE2_ROOT}/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_library(JUANZHI_PCRE2_LIBRARY NAMES libpcre2-8.a pcre2-8 PATHS ${JUANZHI_PCRE2_ROOT}/lib
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  target_compile_definitions(juanzhi_pcre2 INTERFACE PCRE2_STATIC)
elseif(WIN32)
  message(FATAL_ERROR "A Windows build needs JUANZHI_PCRE2_ROOT: see scripts/pcre2-windows.sh")
else()
  find_path(JUANZHI_PCRE2_INCLUDE pcre2.h REQUIRED)
  find_library(JUANZHI_PCRE2_LIBRARY NAMES pcre2-8 REQUIRED)
endif()
target_include_directories(juanzhi_pcre2 SYSTEM INTERFACE ${JUANZHI_PCRE2_INCLUDE})
target_link_libraries(juanzhi_pcre2 INTERFACE ${JUANZHI_PCRE2_LIBRARY})
