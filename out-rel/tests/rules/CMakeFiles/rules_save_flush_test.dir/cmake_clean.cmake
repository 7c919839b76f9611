file(REMOVE_RECURSE
  "CMakeFiles/rules_save_flush_test.dir/save_flush_test.cpp.o"
  "CMakeFiles/rules_save_flush_test.dir/save_flush_test.cpp.o.d"
  "rules_save_flush_test"
  "rules_save_flush_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/rules_save_flush_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
