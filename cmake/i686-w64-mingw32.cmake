# Cross-build for 32-bit Windows with mingw-w64 (Debian's
# g++-mingw-w64-i686-posix). The posix thread model is the one with
# std::thread and std::mutex; the runtime (libgcc, libstdc++, winpthread) is
# linked statically, so that varez.dll and varez.exe need no DLL beside them
# but the system's own.
#
# Programs built here run through wine (cmake/wine-run.sh), so that ctest and
# GoogleTest's test discovery work on a Linux machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VAREZ_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VAREZ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VAREZ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VAREZ_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VAREZ_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static makes the linker take winpthread's archive too, not only libgcc's
# and libstdc++'s.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)

# GoogleTest built for the target and the header-only libraries, offered to
# the project's find_package calls.
set(CMAKE_PROJECT_varez_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/cross-dependencies.cmake)

# How a program under wine sees a path of the build machine: wine shows the
# root of the Linux file system as drive Z:. Tests that hand a program a path
# of the source or build tree put this in front.
set(VAREZ_EMULATOR_PATH_PREFIX "Z:")
