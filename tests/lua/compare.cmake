# Runs RUNNER on SCRIPT in the current directory and compares what it
# prints with the file EXPECTED.
execute_process(COMMAND ${RUNNER} ${SCRIPT}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  string(APPEND out "[exit ${rc}]\n${err}")
endif()
file(READ ${EXPECTED} expected)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "output of ${SCRIPT} differs from ${EXPECTED}\n--- got:\n${out}\n--- expected:\n${expected}")
endif()
