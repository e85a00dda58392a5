# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix threads).
# KESTRALIN_QT_MINGW: the Qt for MinGW that scripts/build-qt-mingw made
# (default: the cache folder it uses).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KESTRALIN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KESTRALIN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESTRALIN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KESTRALIN_MINGW_TRIPLE}-windres)

if(NOT KESTRALIN_QT_MINGW AND DEFINED ENV{KESTRALIN_QT_MINGW})
  set(KESTRALIN_QT_MINGW "$ENV{KESTRALIN_QT_MINGW}")
endif()
if(KESTRALIN_QT_MINGW)
  list(APPEND CMAKE_FIND_ROOT_PATH "${KESTRALIN_QT_MINGW}")
  list(APPEND CMAKE_PREFIX_PATH "${KESTRALIN_QT_MINGW}")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${KESTRALIN_MINGW_TRIPLE})
# Passed on to try_compile projects, which read the toolchain file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTRALIN_QT_MINGW)

# Programs (moc, rcc, windres) from the build machine; libraries, headers and
# packages only from the Windows side.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
