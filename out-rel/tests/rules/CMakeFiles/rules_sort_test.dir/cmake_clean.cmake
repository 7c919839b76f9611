file(REMOVE_RECURSE
  "CMakeFiles/rules_sort_test.dir/sort_test.cpp.o"
  "CMakeFiles/rules_sort_test.dir/sort_test.cpp.o.d"
  "rules_sort_test"
  "rules_sort_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/rules_sort_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
