file(REMOVE_RECURSE
  "CMakeFiles/qt_rcfile_test.dir/rcfile_test.cpp.o"
  "CMakeFiles/qt_rcfile_test.dir/rcfile_test.cpp.o.d"
  "qt_rcfile_test"
  "qt_rcfile_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qt_rcfile_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
