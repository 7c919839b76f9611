# 64-bit Windows executables with MinGW-w64; tests under Wine (64-bit prefix).
#   cmake -S . -B out/win-x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
set(QV_MINGW_ARCH x86_64)
set(QV_WINEARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
