# Cross-builds the Windows program (64-bit) on Debian with MinGW-w64:
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW-w64.cmake
# scripts/windows does that and makes the installer.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model: std::thread, std::jthread and std::mutex need it
# (the win32 model of Debian's MinGW has none of them).
set(BARRAS_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BARRAS_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BARRAS_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BARRAS_MINGW_TRIPLE}-windres)

# Only the cross compiler's own tree is searched for headers and libraries,
# so nothing of the host's /usr/include or /usr/lib gets into the program.
set(CMAKE_FIND_ROOT_PATH /usr/${BARRAS_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ run-time and winpthread linked in: the executables need no
# MinGW DLL beside them, only the system's.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Firebird's headers are the same on every system, but the host's copy sits
# in /usr/include, which must stay off the include path. A folder of the
# build tree holds links to them alone (firebird/Interface.h includes
# "ibase.h", which Debian keeps beside the folder), and that folder is the
# one searched. A FIREBIRD_INCLUDE_DIR given on the command line (a Windows
# kit's include folder) wins.
get_property(barras_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT barras_in_try_compile AND NOT DEFINED FIREBIRD_INCLUDE_DIR
   AND EXISTS /usr/include/firebird/Interface.h)
  set(barras_firebird_headers ${CMAKE_BINARY_DIR}/firebird-headers)
  file(MAKE_DIRECTORY ${barras_firebird_headers})
  foreach(header firebird ibase.h iberror.h)
    if(EXISTS /usr/include/${header} AND NOT EXISTS ${barras_firebird_headers}/${header})
      file(CREATE_LINK /usr/include/${header} ${barras_firebird_headers}/${header} SYMBOLIC)
    endif()
  endforeach()
  set(FIREBIRD_INCLUDE_DIR ${barras_firebird_headers} CACHE PATH "The folder holding firebird/Interface.h")
endif()
