file(REMOVE_RECURSE
  "CMakeFiles/util_cpulist_test.dir/cpulist_test.cpp.o"
  "CMakeFiles/util_cpulist_test.dir/cpulist_test.cpp.o.d"
  "util_cpulist_test"
  "util_cpulist_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/util_cpulist_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
