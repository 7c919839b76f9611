file(REMOVE_RECURSE
  "CMakeFiles/platform_layer_test.dir/layer_test.cpp.o"
  "CMakeFiles/platform_layer_test.dir/layer_test.cpp.o.d"
  "platform_layer_test"
  "platform_layer_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_layer_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
