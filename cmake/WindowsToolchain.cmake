# Cross-building the 64-bit Windows modules on Debian with MinGW-w64.
# The posix thread model compilers are needed: the win32 model has no std::mutex/std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOVEL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOVEL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOVEL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TOVEL_MINGW_PREFIX}-windres)

# Libraries and headers come from the MinGW sysroot only; programs (juceaide, cmake) from the
# build machine; CMake packages from both, so Debian's JUCE config is usable.
set(CMAKE_FIND_ROOT_PATH /usr/${TOVEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
