file(REMOVE_RECURSE
  "CMakeFiles/platform_final_path_test.dir/final_path_test.cpp.o"
  "CMakeFiles/platform_final_path_test.dir/final_path_test.cpp.o.d"
  "platform_final_path_test"
  "platform_final_path_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_final_path_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
