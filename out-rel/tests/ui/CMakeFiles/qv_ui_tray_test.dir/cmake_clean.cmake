file(REMOVE_RECURSE
  "CMakeFiles/qv_ui_tray_test.dir/tray_test.cpp.o"
  "CMakeFiles/qv_ui_tray_test.dir/tray_test.cpp.o.d"
  "qv_ui_tray_test"
  "qv_ui_tray_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_ui_tray_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
