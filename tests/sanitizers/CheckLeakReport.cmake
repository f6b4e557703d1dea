# Runs the probe that loses an allocation on purpose: it must fail with a leak
# report that names the function, not end normally nor die in the leak check.
execute_process(COMMAND "${PROBE}" leak "${MODULE}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "The leak was not reported:\n${out}")
endif()
if(NOT out MATCHES "ERROR: LeakSanitizer: detected memory leaks" OR NOT out MATCHES "LoseAnAllocationOnPurpose")
  message(FATAL_ERROR "No leak report naming the lost allocation (${rc}):\n${out}")
endif()
if(out MATCHES "LeakSanitizer has encountered a fatal error")
  message(FATAL_ERROR "The leak check died:\n${out}")
endif()
