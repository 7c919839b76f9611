file(REMOVE_RECURSE
  "CMakeFiles/qt_processes_test.dir/processes_test.cpp.o"
  "CMakeFiles/qt_processes_test.dir/processes_test.cpp.o.d"
  "qt_processes_test"
  "qt_processes_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qt_processes_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
