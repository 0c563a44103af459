# Cross build for 32-bit Windows with Debian's mingw-w64 (the posix-threads flavour of
# g++-mingw-w64-i686-posix).  Programs and DLLs it builds run under Wine for the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMDSQL_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${CMDSQL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CMDSQL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CMDSQL_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${CMDSQL_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${CMDSQL_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${CMDSQL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under Wine (try_run, tests).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
