file(REMOVE_RECURSE
  "CMakeFiles/qt_dialog_test.dir/controls_test.cpp.o"
  "CMakeFiles/qt_dialog_test.dir/controls_test.cpp.o.d"
  "CMakeFiles/qt_dialog_test.dir/dialog_test.cpp.o"
  "CMakeFiles/qt_dialog_test.dir/dialog_test.cpp.o.d"
  "CMakeFiles/qt_dialog_test.dir/listview_test.cpp.o"
  "CMakeFiles/qt_dialog_test.dir/listview_test.cpp.o.d"
  "CMakeFiles/qt_dialog_test.dir/message_box_test.cpp.o"
  "CMakeFiles/qt_dialog_test.dir/message_box_test.cpp.o.d"
  "CMakeFiles/qt_dialog_test.dir/text_test.cpp.o"
  "CMakeFiles/qt_dialog_test.dir/text_test.cpp.o.d"
  "CMakeFiles/qt_dialog_test.dir/timers_test.cpp.o"
  "CMakeFiles/qt_dialog_test.dir/timers_test.cpp.o.d"
  "CMakeFiles/qt_dialog_test.dir/tray_test.cpp.o"
  "CMakeFiles/qt_dialog_test.dir/tray_test.cpp.o.d"
  "qt_dialog_test"
  "qt_dialog_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qt_dialog_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
