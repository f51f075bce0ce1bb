# A plugin written against the boundary records alone, loaded by the host's tests.
add_library(raw_test_plugin SHARED ${CMAKE_CURRENT_SOURCE_DIR}/host/raw_test_plugin.cpp)
target_include_directories(raw_test_plugin PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(raw_test_plugin PRIVATE abi platform)
kiv_apply_warnings(raw_test_plugin)
kiv_limit_exports(raw_test_plugin load_raw_test_plugin load_raw_test_plugin_incomplete
                  load_raw_test_plugin_newer)

kiv_folder_tests(host DEPENDS kiv_host)
add_dependencies(host_tests raw_test_plugin kiv_test_plugin)
target_compile_definitions(host_tests PRIVATE
                           KIV_RAW_TEST_PLUGIN="$<TARGET_FILE:raw_test_plugin>"
                           KIV_TEST_PLUGIN="$<TARGET_FILE:kiv_test_plugin>")
target_compile_definitions(host_tests PRIVATE
                           KIV_HOST_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/host/data")

# The demo runs in CI: the default scenario must pass, and a scenario whose expectation fails
# must end kiv-host with a non-zero status.
add_test(NAME KivHostDefaultScenario
         COMMAND kiv-host --plugin $<TARGET_FILE:kiv_test_plugin>
                 ${PROJECT_SOURCE_DIR}/host/scenarios/default.json)
add_test(NAME KivHostFailingScenario
         COMMAND kiv-host --plugin $<TARGET_FILE:raw_test_plugin>
                 ${CMAKE_CURRENT_SOURCE_DIR}/host/data/raw_failing_scenario.json)
set_tests_properties(KivHostFailingScenario PROPERTIES WILL_FAIL TRUE)
# A tour ends with a non-zero status when one of its scenarios fails.
add_test(NAME KivHostFailingTour
         COMMAND kiv-host --plugin $<TARGET_FILE:raw_test_plugin>
                 ${CMAKE_CURRENT_SOURCE_DIR}/host/data/raw_failing_tour.json)
set_tests_properties(KivHostFailingTour PROPERTIES WILL_FAIL TRUE)

# A --width that is not a whole number above 0 is refused with the usage text, not read as 0 or
# as a huge number.
foreach(width abc -1 0 12x)
  add_test(NAME KivHostRefusesWidth_${width}
           COMMAND kiv-host --plugin $<TARGET_FILE:raw_test_plugin> --width ${width}
                   ${CMAKE_CURRENT_SOURCE_DIR}/host/data/raw_failing_scenario.json)
  set_tests_properties(KivHostRefusesWidth_${width} PROPERTIES
                       PASS_REGULAR_EXPRESSION "--width needs a whole number above 0")
endforeach()

# --help prints the usage and the options on stdout and succeeds (two tests: a pass expression
# alone would ignore the exit status).
add_test(NAME KivHostHelpSucceeds COMMAND kiv-host --help)
add_test(NAME KivHostHelpShowsTheOptions COMMAND kiv-host -h)
set_tests_properties(KivHostHelpShowsTheOptions PROPERTIES
                     PASS_REGULAR_EXPRESSION "usage: kiv-host.*--plugin-dir DIR  where")
# --help tells how to read a transcript line.
add_test(NAME KivHostHelpReadsATranscriptLine COMMAND kiv-host --help)
set_tests_properties(KivHostHelpReadsATranscriptLine PROPERTIES
                     PASS_REGULAR_EXPRESSION "A transcript line: the virtual time in seconds, #N")
# A quiet tour prints each verdict once, as its scenario ends, and then the total alone (the
# status is the failing tour's own test above).
add_test(NAME KivHostQuietTourPrintsEachVerdictOnce
         COMMAND kiv-host --plugin $<TARGET_FILE:raw_test_plugin> --quiet
                 ${CMAKE_CURRENT_SOURCE_DIR}/host/data/raw_failing_tour.json)
set_tests_properties(KivHostQuietTourPrintsEachVerdictOnce PROPERTIES
                     PASS_REGULAR_EXPRESSION
                     "\nFAIL [^\n]*\n=== tour: a passing and a failing scenario\r?\n1 of 2 scenarios passed")
# An option given last without its value says so, instead of calling the option unknown.
foreach(option --plugin --plugin-dir --json --width)
  add_test(NAME KivHostOptionWithoutValue${option} COMMAND kiv-host ${option})
  set_tests_properties(KivHostOptionWithoutValue${option} PROPERTIES
                       PASS_REGULAR_EXPRESSION "kiv-host: ${option} needs a value")
endforeach()

# --json reports a scenario that cannot be run as well, so no earlier report is left behind.
add_test(NAME KivHostReportsAScenarioThatCannotRun
         COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                 -DKIV_HOST=$<TARGET_FILE:kiv-host>
                 -DSCENARIO=${CMAKE_CURRENT_SOURCE_DIR}/host/data/no_such_scenario.json
                 -DREPORT=${CMAKE_CURRENT_BINARY_DIR}/kiv_host_error_report.json
                 -DSTATUS=2 "-DFAILURE=^Couldn't read"
                 -P ${PROJECT_SOURCE_DIR}/cmake/CheckKivHostReport.cmake)
# A wait that cannot end fails its scenario (status 1), naming the wait, with the transcript and
# the report written: the process is not aborted.
add_test(NAME KivHostEndsAScenarioAtAWaitThatCannotEnd
         COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                 -DKIV_HOST=$<TARGET_FILE:kiv-host> -DPLUGIN=$<TARGET_FILE:kiv_test_plugin>
                 -DSCENARIO=${CMAKE_CURRENT_SOURCE_DIR}/host/data/stuck_wait_scenario.json
                 -DREPORT=${CMAKE_CURRENT_BINARY_DIR}/kiv_host_stuck_wait_report.json
                 -DSTATUS=1 "-DFAILURE=^step 4 \\(call\\): the wait 'Wait: future<[^']*>' cannot end"
                 -DTRANSCRIPT=ON -P ${PROJECT_SOURCE_DIR}/cmake/CheckKivHostReport.cmake)

# A tour reads all its scenarios before it runs one: a misspelt member in the last step of the
# second stops the tour before the first begins (status 2, the error in the report).
add_test(NAME KivHostReadsATourBeforeRunningIt
         COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                 -DKIV_HOST=$<TARGET_FILE:kiv-host> -DPLUGIN=$<TARGET_FILE:raw_test_plugin>
                 -DSCENARIO=${CMAKE_CURRENT_SOURCE_DIR}/host/data/raw_misspelt_tour.json
                 -DREPORT=${CMAKE_CURRENT_BINARY_DIR}/kiv_host_misspelt_tour_report.json
                 -DSTATUS=2 "-DFAILURE=step 3 \\(shutdown\\) expect: unknown member .leftSubscirbed."
                 -P ${PROJECT_SOURCE_DIR}/cmake/CheckKivHostReport.cmake)
