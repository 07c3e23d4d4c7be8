# Cross compilation for 64-bit Windows with Debian's MinGW-w64 (package
# g++-mingw-w64-x86-64-posix: the posix thread model, which std::thread and std::mutex need).
# Used by the LW_WINDOWS_PURE build; its programs run here under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LW_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LW_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LW_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LW_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW tree only, never from the Linux system; programs
# (cmake's helpers, wine) from the Linux system.
set(CMAKE_FIND_ROOT_PATH /usr/${LW_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
