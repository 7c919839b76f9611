# 32-bit Windows executables with MinGW-w64; tests under Wine (32-bit prefix).
#   cmake -S . -B out/win-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(QV_MINGW_ARCH i686)
set(QV_WINEARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
