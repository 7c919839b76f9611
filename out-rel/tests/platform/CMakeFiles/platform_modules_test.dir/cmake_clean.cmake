file(REMOVE_RECURSE
  "CMakeFiles/platform_modules_test.dir/modules_test.cpp.o"
  "CMakeFiles/platform_modules_test.dir/modules_test.cpp.o.d"
  "platform_modules_test"
  "platform_modules_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_modules_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
