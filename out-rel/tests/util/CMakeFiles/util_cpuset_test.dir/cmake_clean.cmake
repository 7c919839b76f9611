file(REMOVE_RECURSE
  "CMakeFiles/util_cpuset_test.dir/cpuset_test.cpp.o"
  "CMakeFiles/util_cpuset_test.dir/cpuset_test.cpp.o.d"
  "util_cpuset_test"
  "util_cpuset_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/util_cpuset_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
