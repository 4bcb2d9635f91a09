# Cross build for 32-bit Windows (the shipped launcher) with the posix-thread
# mingw-w64 compilers.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VANTRO_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
