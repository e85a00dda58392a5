# SPDX-License-Identifier: GPL-3.0-or-later
# The distribution's hardening flags, as Debian's own packages are built:
# dpkg-buildflags with every hardening feature (stack protector, fortified
# libc calls, format checks, read-only relocations, bind-now). Optimised
# builds only: fortification needs optimisation, and the sanitizer and fuzz
# builds bring their own instrumentation; not the Windows cross-build, whose
# linker takes no ELF options (-z relro). -DKESTRALIN_HARDENING=OFF turns it off.
option(KESTRALIN_HARDENING "Compile and link with dpkg-buildflags' hardening flags where dpkg-buildflags exists" ON)
find_program(KESTRALIN_DPKG_BUILDFLAGS dpkg-buildflags)
if(KESTRALIN_HARDENING AND KESTRALIN_DPKG_BUILDFLAGS AND NOT WIN32 AND NOT KESTRALIN_SANITIZE AND NOT KESTRALIN_FUZZ
   AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT CMAKE_BUILD_TYPE STREQUAL "")
  function(kestralin_buildflag name out)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${KESTRALIN_DPKG_BUILDFLAGS} --get ${name}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(${out} "${flags}" PARENT_SCOPE)
  endfunction()
  kestralin_buildflag(CPPFLAGS cppflags)
  kestralin_buildflag(CXXFLAGS cxxflags)
  kestralin_buildflag(LDFLAGS ldflags)
  # Only the hardening: the optimisation and debug levels stay the build type's,
  # and file names in the debug information stay as the build wrote them.
  foreach(var cppflags cxxflags ldflags)
    string(REGEX REPLACE "(^| )-(O[0-9s]?|g[0-9]?|ffile-prefix-map=[^ ]*|fdebug-prefix-map=[^ ]*)( |$)" " " ${var} "${${var}}")
    string(REGEX REPLACE "(^| )-(O[0-9s]?|g[0-9]?|ffile-prefix-map=[^ ]*|fdebug-prefix-map=[^ ]*)( |$)" " " ${var} "${${var}}")
    string(STRIP "${${var}}" ${var})
  endforeach()
  set(CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS} ${cppflags} ${cxxflags}")
  set(CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS} ${ldflags}")
  set(CMAKE_SHARED_LINKER_FLAGS "${CMAKE_SHARED_LINKER_FLAGS} ${ldflags}")
  message(STATUS "Hardening flags from dpkg-buildflags: ${cppflags} ${cxxflags} | ${ldflags}")
endif()
