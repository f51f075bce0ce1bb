# A small plugin-like library that links the global operators, to check that they count inside
# the library and stay out of the executable that loads it.
add_library(kiv_operators_probe SHARED ${CMAKE_CURRENT_LIST_DIR}/probe/operators_probe.cpp
            $<TARGET_OBJECTS:kiv_global_operators>)
target_link_libraries(kiv_operators_probe PRIVATE common)
kiv_apply_warnings(kiv_operators_probe)
kiv_limit_exports(kiv_operators_probe ProbeNewBlock ProbeDeleteBlock ProbeAllocationCounters)

kiv_folder_tests(common DEPENDS common kiv_operators_probe)
