kiv_folder_tests(binding DEPENDS binding)
target_compile_definitions(binding_tests PRIVATE KIV_BENCH_DATA_DIR="${KIV_BENCH_DATA}")
