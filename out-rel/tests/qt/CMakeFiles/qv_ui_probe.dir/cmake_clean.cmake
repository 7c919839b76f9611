file(REMOVE_RECURSE
  "CMakeFiles/qv_ui_probe.dir/probe.cpp.o"
  "CMakeFiles/qv_ui_probe.dir/probe.cpp.o.d"
  "qv_ui_probe"
  "qv_ui_probe.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_ui_probe.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
