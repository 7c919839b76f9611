file(REMOVE_RECURSE
  "CMakeFiles/util_strsust_test.dir/strsust_test.cpp.o"
  "CMakeFiles/util_strsust_test.dir/strsust_test.cpp.o.d"
  "util_strsust_test"
  "util_strsust_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/util_strsust_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
