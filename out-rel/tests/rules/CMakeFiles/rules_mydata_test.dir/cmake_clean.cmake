file(REMOVE_RECURSE
  "CMakeFiles/rules_mydata_test.dir/mydata_test.cpp.o"
  "CMakeFiles/rules_mydata_test.dir/mydata_test.cpp.o.d"
  "rules_mydata_test"
  "rules_mydata_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/rules_mydata_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
