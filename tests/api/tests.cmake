kiv_folder_tests(api DEPENDS api)
