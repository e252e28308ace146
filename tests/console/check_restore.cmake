# Runs zuv-restore on every archive of a freshly written corpus and checks
# its lines, exit status and output bytes; with REFERENCE, also checks that
# each transcript matches the one another build wrote (the Linux build's, when
# this one runs under wine). Paths are given relative to the work folder; the
# lines show the output's full path, which the transcripts write as
# "WORK/...", in forward slashes, so that transcripts from different systems
# can be compared as they stand. WINDOWS_NAMES says the program refuses the
# names Windows cannot create.
#
#   cmake -DRESTORE=... -DMAKE_CORPUS=... -DWORK=... [-DEMULATOR=...]
#         [-DWINDOWS_NAMES=ON] [-DREFERENCE=folder] -P check_restore.cmake
cmake_minimum_required(VERSION 3.25)

set(failures "")
macro(fail message)
  string(APPEND failures "${message}\n")
endmacro()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/out ${WORK}/transcripts)
# The working directory as the program learns it, links resolved.
file(REAL_PATH ${WORK} work_folder)

# Output goes to files, never pipes: wine's helper processes inherit pipes
# and can keep them open after the program has ended. Two arguments are
# passed quoted, so that an empty one reaches the program. Standard input is
# empty, or the file `input` names, redirected from it or, with `input_piped`,
# piped to it.
function(run_restore stdout_var status_var)
  set(options WORKING_DIRECTORY ${WORK} OUTPUT_FILE ${WORK}/stdout.txt ERROR_FILE ${WORK}/stderr.txt
              RESULT_VARIABLE status)
  set(feed "")
  if(input AND input_piped)
    set(feed COMMAND ${CMAKE_COMMAND} -E cat ${input})
  elseif(input)
    list(APPEND options INPUT_FILE ${WORK}/${input})
  endif()
  if(ARGC EQUAL 4)
    execute_process(${feed} COMMAND ${EMULATOR} ${RESTORE} "${ARGV2}" "${ARGV3}" ${options})
  else()
    execute_process(${feed} COMMAND ${EMULATOR} ${RESTORE} ${ARGN} ${options})
  endif()
  file(READ ${WORK}/stdout.txt stdout)
  # Windows' own programs break the lines they write to a file with "\r\n",
  # every one of them. Read as hex, byte by byte: the text read drops "\r".
  if(WINDOWS_NAMES)
    file(READ ${WORK}/stdout.txt bytes HEX)
    string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
    string(REPLACE "0d 0a " "" bytes "${bytes}")
    if(" ${bytes}" MATCHES " 0[ad] ")
      fail("a line of `${ARGN}` is not broken with CR LF")
      set(failures "${failures}" PARENT_SCOPE)
    endif()
  endif()
  string(REPLACE "\r\n" "\n" stdout "${stdout}")
  string(REPLACE "\\" "/" stdout "${stdout}")
  string(REPLACE "${work_folder}/" "WORK/" stdout "${stdout}")
  string(REGEX REPLACE "[A-Za-z]:WORK/" "WORK/" stdout "${stdout}")
  set(${stdout_var} "${stdout}" PARENT_SCOPE)
  set(${status_var} "${status}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${EMULATOR} ${MAKE_CORPUS} corpus WORKING_DIRECTORY ${WORK}
                OUTPUT_FILE ${WORK}/corpus.log ERROR_FILE ${WORK}/corpus.log
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Writing the corpus failed (${status})")
endif()

set(sentinel "a file that stood here before the run\n")
string(SHA256 sentinel_digest "${sentinel}")
file(GLOB archives RELATIVE ${WORK}/corpus ${WORK}/corpus/*.zuv)
list(LENGTH archives archive_count)

# Restores `archive` (an operand: a path, or "-") to out/`name`.exe with
# --force and checks the run against corpus/`case`.expected, or, without
# one, that it failed. Every output path holds a file already: a good run
# replaces it with the original bytes, a failed one must leave it as it was.
# Sets `stdout`, `status` and `output_digest`.
macro(restore_and_check what case archive name)
  set(out out/${name}.exe)
  if(EXISTS ${WORK}/corpus/${case}.expected)
    set(expected_status 0)
    file(SHA256 ${WORK}/corpus/${case}.expected expected_digest)
    set(expected_end "\nDecompression complete!\nSUCCESS! Saved to:\nWORK/${out}\n$")
  else()
    set(expected_status 1)
    set(expected_digest ${sentinel_digest})
    set(expected_end "\nERROR: [^\n]+\n$")
  endif()
  file(WRITE ${WORK}/${out} "${sentinel}")
  run_restore(stdout status --force ${archive} out/${name})
  file(SHA256 ${WORK}/${out} output_digest)
  if(NOT status EQUAL expected_status OR NOT output_digest STREQUAL expected_digest)
    fail("${what}: exit status ${status}, output ${output_digest}; expected ${expected_status}, ${expected_digest}")
  endif()
  if(NOT stdout MATCHES "^Saving output to: WORK/${out}\n" OR NOT stdout MATCHES "${expected_end}")
    fail("${what}: unexpected lines:\n${stdout}")
  endif()
endmacro()

foreach(archive IN LISTS archives)
  string(REGEX REPLACE "\\.zuv$" "" case ${archive})
  restore_and_check(${case} ${case} corpus/${archive} ${case})
  set(transcript "${stdout}exit status ${status}\noutput ${output_digest}\n")
  file(WRITE ${WORK}/transcripts/${case}.txt "${transcript}")
  if(DEFINED REFERENCE)
    if(NOT EXISTS ${REFERENCE}/${case}.txt)
      fail("${case}: no reference transcript")
    else()
      file(READ ${REFERENCE}/${case}.txt reference)
      if(NOT transcript STREQUAL reference)
        fail("${case}: transcript differs from the reference:\n${transcript}--- reference:\n${reference}")
      endif()
    endif()
  endif()
endforeach()

# "-" reads the archive from standard input, redirected from a file or
# piped, and restores it as a named archive is: every byte as it came (the
# good archive holds CR, LF and Ctrl+Z bytes, which a text mode would
# change), and a damaged one leaves the output as it was.
foreach(input_piped IN ITEMS OFF ON)
  foreach(case IN ITEMS all_patterns_many_chunks wrong_check_pattern3)
    set(input corpus/${case}.zuv)
    restore_and_check("${case} on standard input (piped: ${input_piped})" ${case} - standard_input)
  endforeach()
endforeach()
unset(input)

# Usage and the two path checks, which never reach the decoder. `stdout`
# must begin with `start`; with WHOLE, it must be just that.
macro(expect_run what expected_status start)
  string(FIND "${stdout}" "${start}" at)
  if(NOT status EQUAL ${expected_status} OR NOT at EQUAL 0 OR ("${ARGN}" STREQUAL "WHOLE" AND NOT stdout STREQUAL "${start}"))
    fail("${what}: exit status ${status}, output:\n${stdout}")
  endif()
endmacro()
run_restore(stdout status)
expect_run("no arguments" 2 "")
# One archive alone is restored beside it.
run_restore(stdout status only-one.zuv)
expect_run("one archive" 3 "Saving output to: WORK/only-one.exe\nERROR: ")
run_restore(stdout status --help)
expect_run("--help" 0 "Usage: zuv-restore [OPTION]... ARCHIVE OUTPUT\n")
set(help "${stdout}")
run_restore(stdout status /?)
expect_run("/?" 0 "${help}" WHOLE)
# The help names what interrupts a run in the system's own terms.
if(WINDOWS_NAMES)
  set(interruptions "Ctrl+C, Ctrl+Break or the console closed")
else()
  set(interruptions "SIGINT, SIGTERM, SIGHUP")
endif()
string(FIND "${help}" "${interruptions}" at)
if(at EQUAL -1)
  fail("--help names no ${interruptions}:\n${help}")
endif()
run_restore(stdout status notes.txt out/x)
expect_run("not a .zuv" 3 "ERROR: Please select a valid .zuv file.\n" WHOLE)
run_restore(stdout status corpus/pattern0.zuv "")
expect_run("empty output" 3 "ERROR: Please choose an output file.\n" WHOLE)
run_restore(stdout status missing.ZUV out/missing)
expect_run("missing archive" 3 "Saving output to: WORK/out/missing.exe\nERROR: ")

# Paths copied with Explorer's "Copy as path" come in double quotes.
run_restore(stdout status "\"corpus/pattern0.zuv\"" "\"out/quoted\"")
expect_run("quoted paths" 0 "Saving output to: WORK/out/quoted.exe\n")
if(NOT EXISTS ${WORK}/out/quoted.exe)
  fail("quoted paths: out/quoted.exe was not written")
endif()

# A name Windows cannot create is refused there before the archive is read;
# elsewhere it is a name like any other.
run_restore(stdout status corpus/pattern0.zuv "out/bad<name>?")
if(WINDOWS_NAMES)
  expect_run("bad<name>?" 3 "ERROR: Please choose an output file.\n" WHOLE)
else()
  expect_run("bad<name>?" 0 "Saving output to: WORK/out/bad<name>?.exe\n")
endif()

if(failures)
  message(FATAL_ERROR "zuv-restore checks failed:\n${failures}")
endif()
if(DEFINED REFERENCE)
  set(compared " and compared with ${REFERENCE}")
endif()
message(STATUS "zuv-restore: ${archive_count} archives checked${compared}")
