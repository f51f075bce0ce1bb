# A plugin written against the boundary records alone, loaded by the host's tests.
add_library(raw_test_plugin SHARED ${CMAKE_CURRENT_SOURCE_DIR}/host/raw_test_plugin.cpp)
target_include_directories(raw_test_plugin PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(raw_test_plugin PRIVATE abi platform)
kiv_apply_warnings(raw_test_plugin)
kiv_limit_exports(raw_test_plugin load_raw_test_plugin load_raw_test_plugin_incomplete
                  load_raw_test_plugin_newer)

kiv_folder_tests(host DEPENDS kiv_host)
add_dependencies(host_tests raw_test_plugin)
target_compile_definitions(host_tests PRIVATE
                           KIV_RAW_TEST_PLUGIN="$<TARGET_FILE:raw_test_plugin>")
