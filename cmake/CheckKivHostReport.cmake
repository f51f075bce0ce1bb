# cmake [-DEMULATOR=<wine>] -DKIV_HOST=<kiv-host> [-DPLUGIN=<library>] -DSCENARIO=<file>
#       -DREPORT=<file> -DSTATUS=<n> -DFAILURE=<regex> [-DTRANSCRIPT=ON] -P <this file>
# Runs kiv-host --json REPORT on a scenario that fails, over a report left by an earlier run, and
# fails unless kiv-host ends with STATUS and REPORT is this run's report: not passed, with one
# failure matching FAILURE and, with TRANSCRIPT, the crossings of the run.
cmake_minimum_required(VERSION 3.25)
file(WRITE ${REPORT} "{\"passed\": true, \"verdict\": \"PASS an earlier run\"}")
set(plugin)
if(PLUGIN)
  set(plugin --plugin ${PLUGIN})
endif()
execute_process(COMMAND ${EMULATOR} ${KIV_HOST} ${plugin} --json ${REPORT} ${SCENARIO}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "kiv-host ended with ${status}, not ${STATUS}")
endif()
file(READ ${REPORT} report)
string(JSON passed GET "${report}" passed)
string(JSON failures LENGTH "${report}" failures)
string(JSON failure GET "${report}" failures 0)
string(JSON crossings LENGTH "${report}" transcript)
if(passed OR NOT failures EQUAL 1 OR NOT failure MATCHES "${FAILURE}")
  message(FATAL_ERROR "not this run's report: ${report}")
endif()
if(TRANSCRIPT AND crossings EQUAL 0)
  message(FATAL_ERROR "the report holds no transcript: ${report}")
endif()
