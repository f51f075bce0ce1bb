kiv_folder_tests(platform DEPENDS platform)
