kiv_folder_tests(plugin DEPENDS plugin)
