# Shared by mingw-i686.cmake and mingw-x86_64.cmake, which set QV_MINGW_ARCH
# (the triplet's first word) and QV_WINEARCH (the prefix kind) first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${QV_MINGW_ARCH})

set(_qv_triplet ${QV_MINGW_ARCH}-w64-mingw32)
# The -posix compilers: the plain names are the win32 thread model, which
# lacks std::thread and std::mutex in GCC 12.
set(CMAKE_C_COMPILER ${_qv_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_qv_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_qv_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_qv_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Statically linked, so that an exe needs no MinGW DLL beside it: only the
# system's own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine, in a prefix of the build tree's own that the
# wrapper creates on first use.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${QV_WINEARCH} ${CMAKE_BINARY_DIR}/wine-prefix)
