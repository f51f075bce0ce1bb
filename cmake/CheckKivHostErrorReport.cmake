# cmake [-DEMULATOR=<wine>] -DKIV_HOST=<kiv-host> -DSCENARIO=<file> -DREPORT=<file> -P <this file>
# Runs kiv-host --json REPORT on a scenario that cannot be run, over a report left by an earlier
# run, and fails unless it ends with status 2 and REPORT is this run's error report.
cmake_minimum_required(VERSION 3.25)
file(WRITE ${REPORT} "{\"passed\": true, \"verdict\": \"PASS an earlier run\"}")
execute_process(COMMAND ${EMULATOR} ${KIV_HOST} --json ${REPORT} ${SCENARIO}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "kiv-host ended with ${status}, not 2")
endif()
file(READ ${REPORT} report)
string(JSON passed GET "${report}" passed)
string(JSON verdict GET "${report}" verdict)
string(JSON failures LENGTH "${report}" failures)
if(passed OR NOT verdict MATCHES "^ERROR " OR NOT failures EQUAL 1)
  message(FATAL_ERROR "not this run's error report: ${report}")
endif()
