file(REMOVE_RECURSE
  "CMakeFiles/qv_rules_bench.dir/rules_bench.cpp.o"
  "CMakeFiles/qv_rules_bench.dir/rules_bench.cpp.o.d"
  "qv_rules_bench"
  "qv_rules_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_rules_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
