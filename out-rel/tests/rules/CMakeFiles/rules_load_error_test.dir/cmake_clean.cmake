file(REMOVE_RECURSE
  "CMakeFiles/rules_load_error_test.dir/load_error_test.cpp.o"
  "CMakeFiles/rules_load_error_test.dir/load_error_test.cpp.o.d"
  "rules_load_error_test"
  "rules_load_error_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/rules_load_error_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
