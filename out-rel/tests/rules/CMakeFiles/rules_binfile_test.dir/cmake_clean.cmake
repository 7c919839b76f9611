file(REMOVE_RECURSE
  "CMakeFiles/rules_binfile_test.dir/binfile_test.cpp.o"
  "CMakeFiles/rules_binfile_test.dir/binfile_test.cpp.o.d"
  "rules_binfile_test"
  "rules_binfile_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/rules_binfile_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
