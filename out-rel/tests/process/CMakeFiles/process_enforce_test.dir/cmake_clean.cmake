file(REMOVE_RECURSE
  "CMakeFiles/process_enforce_test.dir/enforce_test.cpp.o"
  "CMakeFiles/process_enforce_test.dir/enforce_test.cpp.o.d"
  "process_enforce_test"
  "process_enforce_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/process_enforce_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
