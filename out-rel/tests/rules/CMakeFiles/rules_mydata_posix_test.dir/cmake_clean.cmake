file(REMOVE_RECURSE
  "CMakeFiles/rules_mydata_posix_test.dir/mydata_posix_test.cpp.o"
  "CMakeFiles/rules_mydata_posix_test.dir/mydata_posix_test.cpp.o.d"
  "rules_mydata_posix_test"
  "rules_mydata_posix_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/rules_mydata_posix_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
