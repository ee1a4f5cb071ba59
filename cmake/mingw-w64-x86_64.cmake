# Cross-building for 64-bit Windows with Debian's mingw-w64 (the POSIX
# thread model, for std::thread), and running what was built through Wine.
# The compilers are exactly those Qt for Windows was built with.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64-qt.cmake)

find_program(JUANZHI_WINE NAMES wine64 wine)
if(JUANZHI_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${JUANZHI_WINE})
endif()
