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
if(NOT KESTRALIN_QT_MINGW)
  # scripts/build-qt-mingw's folder for the Qt version the Linux build uses.
  set(host_version_file /usr/lib/x86_64-linux-gnu/cmake/Qt6/Qt6ConfigVersionImpl.cmake)
  if(EXISTS ${host_version_file})
    file(STRINGS ${host_version_file} version_line REGEX "set\\(PACKAGE_VERSION \"")
    string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" host_qt_version "${version_line}")
    if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
      set(cache_home "$ENV{XDG_CACHE_HOME}")
    else()
      set(cache_home "$ENV{HOME}/.cache")
    endif()
    # Keyed as the script keys it: the first 8 hex digits of the SHA-256 of
    # the patches, read in name order.
    file(GLOB qt_patches "${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/qt-patches/*.patch")
    list(SORT qt_patches)
    set(qt_patch_text "")
    foreach(qt_patch IN LISTS qt_patches)
      file(READ "${qt_patch}" one_patch)
      string(APPEND qt_patch_text "${one_patch}")
    endforeach()
    string(SHA256 qt_patch_key "${qt_patch_text}")
    string(SUBSTRING "${qt_patch_key}" 0 8 qt_patch_key)
    set(KESTRALIN_QT_MINGW "${cache_home}/kestralin/qt-${host_qt_version}-mingw64-${qt_patch_key}")
  endif()
endif()
if(KESTRALIN_QT_MINGW)
  list(APPEND CMAKE_FIND_ROOT_PATH "${KESTRALIN_QT_MINGW}")
  list(APPEND CMAKE_PREFIX_PATH "${KESTRALIN_QT_MINGW}")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${KESTRALIN_MINGW_TRIPLE})
# Passed on to try_compile projects, which read the toolchain file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTRALIN_QT_MINGW)

# Qt's build tools (moc, rcc, uic) are the build machine's.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Programs (moc, rcc, windres) from the build machine; libraries, headers and
# packages only from the Windows side.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
