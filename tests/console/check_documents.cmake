# zuv-restore's --help, its manual page and its bash completion name the same
# long options, and the manual pages read without a warning from groff.
#
#   cmake -DRESTORE=... -DMANUAL=... -DCOMPLETION=... [-DGROFF=...] [-DPAGES=a;b]
#         -P check_documents.cmake
cmake_minimum_required(VERSION 3.25)

# The long options named in `text`, sorted, each once.
function(long_options text result)
  string(REGEX MATCHALL "--[a-z][a-z-]*" found "${text}")
  list(REMOVE_DUPLICATES found)
  list(SORT found)
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${RESTORE} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "--help exited with ${status}")
endif()
long_options("${help}" in_help)

file(READ ${MANUAL} manual)
string(REPLACE "\\-" "-" manual "${manual}")
long_options("${manual}" in_manual)
file(READ ${COMPLETION} completion)
long_options("${completion}" in_completion)

set(failures "")
if(NOT in_manual STREQUAL in_help)
  string(APPEND failures "the manual names ${in_manual}, --help ${in_help}\n")
endif()
if(NOT in_completion STREQUAL in_help)
  string(APPEND failures "the completion names ${in_completion}, --help ${in_help}\n")
endif()
if(GROFF)
  foreach(page IN LISTS PAGES)
    execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${page} ERROR_VARIABLE warnings
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
      string(APPEND failures "${page}: ${warnings}\n")
    endif()
  endforeach()
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
