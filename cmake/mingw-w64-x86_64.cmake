# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads, for std::thread).
# The runtime is linked in statically, so the programs need no DLL of the toolchain; the tests
# run under Wine through the emulator below.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PELTO_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${PELTO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELTO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PELTO_MINGW_TRIPLET}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The libraries built from Debian's sources (scripts/windows-deps.sh) come first; nothing of
# the Linux system is ever found.
set(PELTO_WINDOWS_DEPS ${CMAKE_BINARY_DIR}/deps/prefix CACHE PATH
    "Prefix of the Windows libraries (scripts/windows-deps.sh builds them)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELTO_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH ${PELTO_WINDOWS_DEPS} /usr/${PELTO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs each test program through Wine, in the build's own prefix and server.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/lib/wine-run.sh)
