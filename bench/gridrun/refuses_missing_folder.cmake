# Runs the grid-run benchmark with an output folder that does not exist: it
# must say so and end with a non-zero exit code, without running anything.
execute_process(COMMAND ${BENCH} ${FOLDER}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(result EQUAL 0)
  message(FATAL_ERROR "exit code 0 for a missing output folder; output:\n${output}")
endif()
if(NOT error MATCHES "output folder .* does not exist")
  message(FATAL_ERROR "no message about the missing folder; stderr:\n${error}")
endif()
if(output MATCHES "threads")
  message(FATAL_ERROR "runs were timed:\n${output}")
endif()
