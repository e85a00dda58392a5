# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack on the staged files before it packs them: the compiler's
# ".comment" note is no use in an installed program, so it goes (the
# debugging symbols are split off into the -dbgsym packages after this).
find_program(KESTRALIN_OBJCOPY objcopy)
if(NOT KESTRALIN_OBJCOPY)
  return()
endif()
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER programs INCLUDE REGEX "/usr/bin/[^/]+$")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${KESTRALIN_OBJCOPY} --remove-section=.comment "${program}" RESULT_VARIABLE result ERROR_QUIET)
endforeach()
