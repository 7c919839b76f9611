file(REMOVE_RECURSE
  "CMakeFiles/qv_pin_probe.dir/pin_probe.cpp.o"
  "CMakeFiles/qv_pin_probe.dir/pin_probe.cpp.o.d"
  "qv_pin_probe"
  "qv_pin_probe.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_pin_probe.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
