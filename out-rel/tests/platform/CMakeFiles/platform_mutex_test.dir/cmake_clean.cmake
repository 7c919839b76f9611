file(REMOVE_RECURSE
  "CMakeFiles/platform_mutex_test.dir/mutex_test.cpp.o"
  "CMakeFiles/platform_mutex_test.dir/mutex_test.cpp.o.d"
  "platform_mutex_test"
  "platform_mutex_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_mutex_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
