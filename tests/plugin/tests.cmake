# The test plugin: a shared library as the host loads one.
kiv_plugin_library(kiv_test_plugin LOADER load_kiv_test
                   SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_plugin/test_plugin.cpp)

kiv_folder_tests(plugin DEPENDS plugin kiv_host)
target_compile_definitions(plugin_tests PRIVATE
                           KIV_TEST_PLUGIN_PATH="$<TARGET_FILE:kiv_test_plugin>")
add_dependencies(plugin_tests kiv_test_plugin)
