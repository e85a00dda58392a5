# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows package: the programs with the Qt and MinGW-w64 libraries and
# Qt's plug-ins beside them, as a 64-bit NSIS installer (Start menu entry,
# .pro files opening in Kestralin with its icon, an uninstaller listed in
# Apps & features) and a portable zip: `cpack` in the build folder, or
# scripts/package-windows. The man pages, bash completion and desktop files
# are the Linux package's and stay out.

# The Qt this build found, and the compiler's own runtime.
get_filename_component(kestralin_qt_prefix "${Qt6_DIR}/../../.." ABSOLUTE)
set(kestralin_qt_modules Core)
if(KESTRALIN_GUI)
  list(APPEND kestralin_qt_modules Gui Widgets PrintSupport)
endif()
foreach(module IN LISTS kestralin_qt_modules)
  install(FILES ${kestralin_qt_prefix}/bin/Qt6${module}.dll DESTINATION .)
endforeach()
if(KESTRALIN_GUI)
  install(FILES ${kestralin_qt_prefix}/plugins/platforms/qwindows.dll DESTINATION platforms)
  install(FILES ${kestralin_qt_prefix}/plugins/styles/qwindowsvistastyle.dll DESTINATION styles)
  install(DIRECTORY ${kestralin_qt_prefix}/plugins/imageformats/ DESTINATION imageformats FILES_MATCHING PATTERN "*.dll")
endif()
foreach(runtime IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                  OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${runtime_path}" OR NOT EXISTS "${runtime_path}")
    find_file(runtime_path_${runtime} ${runtime} PATHS /usr/${KESTRALIN_MINGW_TRIPLE}/lib NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
    set(runtime_path "${runtime_path_${runtime}}")
  endif()
  if(NOT EXISTS "${runtime_path}")
    message(FATAL_ERROR "The MinGW-w64 runtime ${runtime} was not found (install g++-mingw-w64-x86-64-posix)")
  endif()
  install(FILES ${runtime_path} DESTINATION .)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_GENERATOR "NSIS;ZIP")
# One installer with everything: the install rules name components for the
# two .deb packages (command line, desktop), which on Windows are one program
# folder with the Qt libraries beside both programs.
set(CPACK_MONOLITHIC_INSTALL ON)
set(CPACK_PACKAGE_NAME Kestralin)
set(CPACK_PACKAGE_VENDOR "Kestralin developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "profile tool for hand-held satellite signal analysers")
set(CPACK_PACKAGE_FILE_NAME kestralin-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Kestralin)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Kestralin)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The Start menu entry.
set(CPACK_PACKAGE_EXECUTABLES kestralin Kestralin)

set(kestralin_ico "${PROJECT_SOURCE_DIR}/app/ui/icons/kestralin.ico")
set(CPACK_NSIS_PACKAGE_NAME Kestralin)
set(CPACK_NSIS_DISPLAY_NAME Kestralin)
set(CPACK_NSIS_MUI_ICON "${kestralin_ico}")
set(CPACK_NSIS_MUI_UNIICON "${kestralin_ico}")
set(CPACK_NSIS_INSTALLED_ICON_NAME kestralin.exe)
set(CPACK_NSIS_MUI_FINISHPAGE_RUN kestralin.exe)
set(CPACK_NSIS_URL_INFO_ABOUT "https://kestralin.invalid/")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
# A 64-bit installer: 64-bit Program Files and the native registry view.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
# .pro files open in Kestralin and show its icon; the uninstaller takes the
# file type away again, and the .pro extension only while it is still ours.
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "!include ${CMAKE_CURRENT_SOURCE_DIR}/windows/install-extra.nsh")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "!include ${CMAKE_CURRENT_SOURCE_DIR}/windows/uninstall-extra.nsh")
include(CPack)
