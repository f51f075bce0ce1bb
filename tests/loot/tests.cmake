kiv_folder_tests(loot DEPENDS loot kiv_host)
# The end-to-end tests load the plugin library into the simulated host with the fixture world.
add_dependencies(loot_tests kiv_loot_plugin)
target_compile_definitions(loot_tests PRIVATE
                           KIV_LOOT_PLUGIN="$<TARGET_FILE:kiv_loot_plugin>"
                           KIV_LOOT_FIXTURES="${PROJECT_SOURCE_DIR}/host/fixtures")

# The loot scenarios of the demo, run by kiv-host as they are shown, and those beside the tour:
# each must pass.
foreach(scenario loot_start loot_login loot_player_loot loot_craft_redeem loot_menus loot_grants
                 loot_new_player_chest tour loot_disabled loot_craft_failures loot_menus_not_held
                 loot_grant_edges)
  add_test(NAME KivHostScenario.${scenario}
           COMMAND kiv-host --plugin $<TARGET_FILE:kiv_loot_plugin>
                   ${PROJECT_SOURCE_DIR}/host/scenarios/${scenario}.json)
endforeach()
