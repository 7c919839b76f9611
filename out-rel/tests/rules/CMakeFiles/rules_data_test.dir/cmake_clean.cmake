file(REMOVE_RECURSE
  "CMakeFiles/rules_data_test.dir/data_test.cpp.o"
  "CMakeFiles/rules_data_test.dir/data_test.cpp.o.d"
  "rules_data_test"
  "rules_data_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/rules_data_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
