# Runs pendra-run once (or twice) and checks what it printed; see pendra_run_test.
set(args)
set(after_separator OFF)
foreach(i RANGE 1 ${CMAKE_ARGC})
  if(i EQUAL CMAKE_ARGC)
    break()
  endif()
  if(after_separator)
    list(APPEND args "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(after_separator ON)
  endif()
endforeach()

# The environment may change how the runner is connected (set by the tests that need it):
#   PENDRA_RUN_STDOUT=full    standard output is /dev/full
#   PENDRA_RUN_STDOUT=closed  standard output is closed
#   PENDRA_RUN_STDOUT=only    only standard output is matched, not standard error
#   PENDRA_RUN_PIPE_BYTES=N   standard input is a pipe of N zero bytes
function(run_runner out_var status_var)
  set(command ${RUNNER} ${ARGN})
  if("$ENV{PENDRA_RUN_STDOUT}" STREQUAL "closed")
    set(command sh -c "exec \"$0\" \"$@\" >&-" ${command})
  endif()
  set(output_options OUTPUT_VARIABLE out)
  if("$ENV{PENDRA_RUN_STDOUT}" STREQUAL "full")
    set(output_options OUTPUT_FILE /dev/full)
  endif()
  if(DEFINED ENV{PENDRA_RUN_PIPE_BYTES})
    execute_process(COMMAND head -c $ENV{PENDRA_RUN_PIPE_BYTES} /dev/zero COMMAND ${command}
                    ${output_options} ERROR_VARIABLE err RESULT_VARIABLE status)
  else()
    execute_process(COMMAND ${command} ${output_options} ERROR_VARIABLE err
                    RESULT_VARIABLE status)
  endif()
  if("$ENV{PENDRA_RUN_STDOUT}" STREQUAL "only")
    set(err "")
  endif()
  set(${out_var} "${out}${err}" PARENT_SCOPE)
  set(${status_var} "${status}" PARENT_SCOPE)
endfunction()

string(JOIN " " shown ${args})
run_runner(output status ${args})
if(NOT "${status}" STREQUAL "${EXPECT_EXIT}")
  message(FATAL_ERROR "pendra-run ${shown}: expected exit status ${EXPECT_EXIT}, got ${status}\n"
                      "${output}")
endif()

string(REPLACE "@@" ";" match "${MATCH}")
foreach(pattern IN LISTS match)
  if(NOT output MATCHES "${pattern}")
    message(FATAL_ERROR "pendra-run ${shown}: expected output matching '${pattern}', got:\n"
                        "${output}")
  endif()
endforeach()

string(REPLACE "@@" ";" no_match "${NO_MATCH}")
foreach(pattern IN LISTS no_match)
  if(output MATCHES "${pattern}")
    message(FATAL_ERROR "pendra-run ${shown}: expected no output matching '${pattern}', got:\n"
                        "${output}")
  endif()
endforeach()

if(SAME_CHECKSUM)
  string(REPLACE "@@" ";" other_args "${SAME_CHECKSUM}")
  string(JOIN " " other_shown ${other_args})
  run_runner(other_output other_status ${other_args})
  string(REGEX MATCH "checksum: [0-9a-f]+" first "${output}")
  string(REGEX MATCH "checksum: [0-9a-f]+" second "${other_output}")
  if(NOT first OR NOT "${first}" STREQUAL "${second}")
    message(FATAL_ERROR "expected the same checksum from '${shown}' and '${other_shown}', got "
                        "'${first}' and '${second}'\n${other_output}")
  endif()
endif()
