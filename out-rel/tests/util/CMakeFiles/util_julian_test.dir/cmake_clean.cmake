file(REMOVE_RECURSE
  "CMakeFiles/util_julian_test.dir/julian_test.cpp.o"
  "CMakeFiles/util_julian_test.dir/julian_test.cpp.o.d"
  "util_julian_test"
  "util_julian_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/util_julian_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
