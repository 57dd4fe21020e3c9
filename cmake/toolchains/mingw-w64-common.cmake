# The MinGW-w64 cross build shared by both Windows toolchains: they set CMAKE_SYSTEM_PROCESSOR
# and ZANTEL_MINGW_TRIPLET, then include this. Debian's compilers (package mingw-w64); the programs
# are linked statically: they need no DLL beyond those of Windows itself.
set(CMAKE_SYSTEM_NAME Windows)
# The posix thread model: its standard library has std::mutex and std::thread (GoogleTest needs
# them); with static linking its thread library is linked in as well.
set(CMAKE_C_COMPILER ${ZANTEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZANTEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZANTEL_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZANTEL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The GUI subsystem (-mwindows) is chosen per program, by WIN32_EXECUTABLE.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
