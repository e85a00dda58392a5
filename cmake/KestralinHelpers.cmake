# SPDX-License-Identifier: GPL-3.0-or-later
# kestralin_add_test(<name> SOURCES <files...> LIBS <targets...> [GUI])
# One Qt Test executable per test file; GUI tests run on the offscreen platform.
# Without BUILD_TESTING nothing is built or registered.
function(kestralin_add_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_compile_features(${name} PRIVATE cxx_std_20)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/test-home/${name}")
  # Each test gets its own settings and data folders: no test touches the user's,
  set(home "${CMAKE_BINARY_DIR}/test-home/${name}")
  # and its own lock folder: the serial lock files of its lines never reach /var/lock.
  file(MAKE_DIRECTORY "${home}" "${home}/lock")
  # and one locale, whatever the machine's: numbers and dates read as the
  # tests expect them (a test of another locale sets that locale itself).
  set(env "LC_ALL=C.UTF-8;QT_QPA_PLATFORM=offscreen;KESTRALIN_TEST=1;QT_FORCE_STDERR_LOGGING=1;XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;KESTRALIN_PORTS=;KESTRALIN_LOCK_DIR=${home}/lock")
  if(WIN32)
    # The registry is one for every test in the Wine prefix: each test keeps
    # its settings in a file of its own instead.
    list(APPEND env "KESTRALIN_SETTINGS_FILE=${home}/config/kestralin.ini")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
  if(T_GUI)
    set_tests_properties(${name} PROPERTIES LABELS gui)
  endif()
endfunction()

# kestralin_add_library(<name> [sources...]) : a static library with an ALIAS Kestralin::<short>.
function(kestralin_add_library name)
  add_library(${name} STATIC ${ARGN})
  string(REPLACE "kestralin_" "" short ${name})
  add_library(Kestralin::${short} ALIAS ${name})
  target_compile_features(${name} PUBLIC cxx_std_20)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# kestralin_add_windows_resources(<target> <description> [ICON]) : on Windows,
# the program's version block (read by the about box) and, with ICON, its icon.
function(kestralin_add_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(R "ICON" "" "" ${ARGN})
  set(KESTRALIN_RC_NAME ${target})
  set(KESTRALIN_RC_FILE ${target}.exe)
  set(KESTRALIN_RC_DESCRIPTION "${description}")
  set(KESTRALIN_RC_ICON "")
  if(R_ICON)
    set(KESTRALIN_RC_ICON "1 ICON \"${PROJECT_SOURCE_DIR}/app/ui/icons/kestralin.ico\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/kestralin.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
