# Run by CPack on the staged trees (the DEBs' and the TGZ's) before it packs
# them: the rest of the strip a Debian package gets, beyond the symbols
# CPACK_STRIP_FILES takes from the programs. The compiler's .comment and
# .note sections go, and the static library loses its debug information,
# its members keeping no times or owners, so each build gives the same bytes.
set(sections --remove-section=.comment --remove-section=.note)
file(GLOB_RECURSE staged LIST_DIRECTORIES false ${CPACK_TEMPORARY_DIRECTORY}/*)
set(programs ${staged})
list(FILTER programs INCLUDE REGEX "/bin/[^/]+$")
set(libraries ${staged})
list(FILTER libraries INCLUDE REGEX "\\.a$")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_ZUV_STRIP} ${sections} ${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
foreach(library IN LISTS libraries)
  execute_process(COMMAND ${CPACK_ZUV_STRIP} --strip-debug ${sections} --enable-deterministic-archives
                          ${library} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
