kiv_folder_tests(binding DEPENDS binding)
