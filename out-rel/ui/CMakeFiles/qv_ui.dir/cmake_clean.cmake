file(REMOVE_RECURSE
  "CMakeFiles/qv_ui.dir/boxes.cpp.o"
  "CMakeFiles/qv_ui.dir/boxes.cpp.o.d"
  "CMakeFiles/qv_ui.dir/dialog.cpp.o"
  "CMakeFiles/qv_ui.dir/dialog.cpp.o.d"
  "CMakeFiles/qv_ui.dir/fill.cpp.o"
  "CMakeFiles/qv_ui.dir/fill.cpp.o.d"
  "CMakeFiles/qv_ui.dir/globals.cpp.o"
  "CMakeFiles/qv_ui.dir/globals.cpp.o.d"
  "CMakeFiles/qv_ui.dir/listwidth.cpp.o"
  "CMakeFiles/qv_ui.dir/listwidth.cpp.o.d"
  "CMakeFiles/qv_ui.dir/rules_window.cpp.o"
  "CMakeFiles/qv_ui.dir/rules_window.cpp.o.d"
  "CMakeFiles/qv_ui.dir/styles.cpp.o"
  "CMakeFiles/qv_ui.dir/styles.cpp.o.d"
  "CMakeFiles/qv_ui.dir/tray.cpp.o"
  "CMakeFiles/qv_ui.dir/tray.cpp.o.d"
  "CMakeFiles/qv_ui.dir/traymenu.cpp.o"
  "CMakeFiles/qv_ui.dir/traymenu.cpp.o.d"
  "libqv_ui.a"
  "libqv_ui.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_ui.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
