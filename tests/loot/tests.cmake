kiv_folder_tests(loot DEPENDS loot)
