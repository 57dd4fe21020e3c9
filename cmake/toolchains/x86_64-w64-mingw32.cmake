# Cross build for Windows, x86_64, with Debian's MinGW-w64 compilers.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ZANTEL_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
