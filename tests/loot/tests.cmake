kiv_folder_tests(loot DEPENDS loot kiv_host)
# The end-to-end tests load the plugin library into the simulated host with the fixture world.
add_dependencies(loot_tests kiv_loot_plugin)
target_compile_definitions(loot_tests PRIVATE
                           KIV_LOOT_PLUGIN="$<TARGET_FILE:kiv_loot_plugin>"
                           KIV_LOOT_FIXTURES="${PROJECT_SOURCE_DIR}/host/fixtures")
