file(REMOVE_RECURSE
  "CMakeFiles/platform_files_test.dir/files_test.cpp.o"
  "CMakeFiles/platform_files_test.dir/files_test.cpp.o.d"
  "platform_files_test"
  "platform_files_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_files_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
