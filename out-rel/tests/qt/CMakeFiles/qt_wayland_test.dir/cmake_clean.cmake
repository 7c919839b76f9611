file(REMOVE_RECURSE
  "CMakeFiles/qt_wayland_test.dir/wayland_test.cpp.o"
  "CMakeFiles/qt_wayland_test.dir/wayland_test.cpp.o.d"
  "qt_wayland_test"
  "qt_wayland_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qt_wayland_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
