file(REMOVE_RECURSE
  "CMakeFiles/process_portable_test.dir/portable_test.cpp.o"
  "CMakeFiles/process_portable_test.dir/portable_test.cpp.o.d"
  "process_portable_test"
  "process_portable_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/process_portable_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
