# What the install and package tests (cmake -P scripts) share: running a
# command and failing with its output, and running a program of the build's
# target through the emulator (wine) of a cross-build.

# run(COMMAND cmd... [OUTPUT var]): fails the test unless cmd exits 0.
function(run)
  cmake_parse_arguments(RUN "" "OUTPUT" "COMMAND" ${ARGN})
  execute_process(COMMAND ${RUN_COMMAND} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " shown "${RUN_COMMAND}")
    message(FATAL_ERROR "failed (${status}): ${shown}\n${out}\n${err}")
  endif()
  if(RUN_OUTPUT)
    set(${RUN_OUTPUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

# run_program(program [ARGS arg...] [OUTPUT var]): a program of the build's
# target, through EMULATOR when the build is a cross-build; a path it is
# given goes through HOST_PATH.
function(run_program program)
  cmake_parse_arguments(RUN "" "OUTPUT" "ARGS" ${ARGN})
  run(COMMAND ${EMULATOR} ${program} ${RUN_ARGS} OUTPUT out)
  if(RUN_OUTPUT)
    set(${RUN_OUTPUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()
