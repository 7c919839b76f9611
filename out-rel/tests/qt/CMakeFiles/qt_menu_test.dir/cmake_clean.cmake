file(REMOVE_RECURSE
  "CMakeFiles/qt_menu_test.dir/menu_test.cpp.o"
  "CMakeFiles/qt_menu_test.dir/menu_test.cpp.o.d"
  "qt_menu_test"
  "qt_menu_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qt_menu_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
