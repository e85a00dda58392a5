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
  set(env "QT_QPA_PLATFORM=offscreen;KESTRALIN_TEST=1;QT_FORCE_STDERR_LOGGING=1;XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;KESTRALIN_PORTS=;KESTRALIN_LOCK_DIR=${home}/lock")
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
