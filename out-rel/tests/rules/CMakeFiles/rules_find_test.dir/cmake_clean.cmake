file(REMOVE_RECURSE
  "CMakeFiles/rules_find_test.dir/find_test.cpp.o"
  "CMakeFiles/rules_find_test.dir/find_test.cpp.o.d"
  "rules_find_test"
  "rules_find_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/rules_find_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
