# Runs the C host of docs/c-interface.md (examples/c_host/select.c) on a copy
# of examples/board.map, twice: the first run lists the file and selects,
# the second sees the selection in the file. And the page shows the host as
# it is in the tree.
# Run by CTest with cmake -P: HOST, EMULATOR, HOST_PATH, SOURCE_DIR, WORK_DIR.
cmake_minimum_required(VERSION 3.20)

file(READ ${SOURCE_DIR}/examples/c_host/select.c source)
file(READ ${SOURCE_DIR}/docs/c-interface.md page)
string(FIND "${page}" "${source}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "docs/c-interface.md does not show examples/c_host/select.c as it is")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
configure_file(${SOURCE_DIR}/examples/board.map ${WORK_DIR}/board.map COPYONLY)
foreach(expected "DIODE_1: 1 candidates, none selected" "DIODE_1: 1 candidates, one selected")
  execute_process(COMMAND ${EMULATOR} ${HOST} ${HOST_PATH}${WORK_DIR}/board.map
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out MATCHES "CAP_100N: 2 candidates, one selected"
     OR NOT out MATCHES "${expected}")
    message(FATAL_ERROR "the C host (${status}) printed:\n${out}${err}\nnot: ${expected}")
  endif()
endforeach()
file(READ ${WORK_DIR}/board.map written)
if(NOT written MATCHES "^Version: 9\n")
  message(FATAL_ERROR "the C host did not write the file back twice:\n${written}")
endif()
execute_process(COMMAND ${EMULATOR} ${HOST} ${HOST_PATH}${WORK_DIR}/missing.map
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT err MATCHES "^select: .*missing\\.map: ")
  message(FATAL_ERROR "the C host on a missing file (${status}):\n${out}${err}")
endif()
