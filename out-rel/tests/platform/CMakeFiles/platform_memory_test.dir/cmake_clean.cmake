file(REMOVE_RECURSE
  "CMakeFiles/platform_memory_test.dir/memory_test.cpp.o"
  "CMakeFiles/platform_memory_test.dir/memory_test.cpp.o.d"
  "platform_memory_test"
  "platform_memory_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_memory_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
