# Loading a 20 MB rules file beside fread and a split into lines.
# Run: bench/qv_rules_bench in the build folder (Release for figures).
add_executable(qv_rules_bench ${CMAKE_CURRENT_SOURCE_DIR}/rules_bench.cpp)
target_link_libraries(qv_rules_bench PRIVATE qv_rules qv_testsupport benchmark::benchmark)
# The pass's lookup of "@" rules for processes of no rule, beside Find alone.
# Run: bench/qv_at_rule_bench.
add_executable(qv_at_rule_bench ${CMAKE_CURRENT_SOURCE_DIR}/at_rule_bench.cpp)
target_link_libraries(qv_at_rule_bench PRIVATE qv_rules benchmark::benchmark)
