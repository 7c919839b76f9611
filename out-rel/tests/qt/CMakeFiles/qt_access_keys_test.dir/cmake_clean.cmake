file(REMOVE_RECURSE
  "CMakeFiles/qt_access_keys_test.dir/access_keys_test.cpp.o"
  "CMakeFiles/qt_access_keys_test.dir/access_keys_test.cpp.o.d"
  "qt_access_keys_test"
  "qt_access_keys_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qt_access_keys_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
