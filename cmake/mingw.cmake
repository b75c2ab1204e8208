# Cross-compiles for Windows. TRV_MINGW is x86_64 or i686.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TRV_MINGW)

set(CMAKE_SYSTEM_NAME Windows)
# Only the -posix compilers have std::mutex and std::thread.
set(CMAKE_CXX_COMPILER ${TRV_MINGW}-w64-mingw32-g++-posix)
set(CMAKE_C_COMPILER ${TRV_MINGW}-w64-mingw32-gcc-posix)
set(CMAKE_RC_COMPILER ${TRV_MINGW}-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TRV_MINGW}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The 32-bit programs run only in the 32-bit Wine that scripts/with-wine sets up, several tests side by side.
if(TRV_MINGW STREQUAL "x86_64")
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-in-prefix)
endif()
