file(REMOVE_RECURSE
  "CMakeFiles/process_walk_test.dir/walk_test.cpp.o"
  "CMakeFiles/process_walk_test.dir/walk_test.cpp.o.d"
  "process_walk_test"
  "process_walk_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/process_walk_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
