# Cross-builds 64-bit Windows programs on Debian with clang and the MinGW-w64
# GCC 12 runtime (libstdc++, winpthreads), linked statically. Clang, not the
# MinGW GCC: GCC's emulated thread-local storage runs thread_local destructors
# on freed memory at thread exit; clang uses Windows' own TLS.
#
# ZUV_WINDOWS_DEPS_PREFIX names a folder with the cross-built libraries
# (include/, lib/) that Debian does not package for MinGW.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(mingw_gcc_dir /usr/lib/gcc/${mingw_triple}/12-posix)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${mingw_triple})
set(CMAKE_CXX_COMPILER_TARGET ${mingw_triple})
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)
set(CMAKE_AR /usr/bin/${mingw_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${mingw_triple}-ranlib CACHE FILEPATH "")

# Clang looks for a MinGW libstdc++ of its own; point it at GCC's.
set(CMAKE_CXX_FLAGS_INIT
    "-nostdinc++ -isystem ${mingw_gcc_dir}/include/c++ -isystem ${mingw_gcc_dir}/include/c++/${mingw_triple} -isystem ${mingw_gcc_dir}/include/c++/backward")
# -pthread brings in winpthreads, which libstdc++'s threads need. The include
# flags above reach the link too, where clang would warn that they go unused.
set(mingw_link_flags "-L${mingw_gcc_dir} -pthread -static -Wno-unused-command-line-argument")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${mingw_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${mingw_link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${mingw_link_flags}")

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
if(DEFINED ZUV_WINDOWS_DEPS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH "${ZUV_WINDOWS_DEPS_PREFIX}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZUV_WINDOWS_DEPS_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Debian's MinGW zlib comes as a DLL too; the static one keeps the programs
# free of DLLs beside them.
set(ZLIB_USE_STATIC_LIBS ON)

# ctest runs the .exe tests through wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
