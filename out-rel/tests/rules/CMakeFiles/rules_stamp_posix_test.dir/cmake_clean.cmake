file(REMOVE_RECURSE
  "CMakeFiles/rules_stamp_posix_test.dir/stamp_posix_test.cpp.o"
  "CMakeFiles/rules_stamp_posix_test.dir/stamp_posix_test.cpp.o.d"
  "rules_stamp_posix_test"
  "rules_stamp_posix_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/rules_stamp_posix_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
