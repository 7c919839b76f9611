file(REMOVE_RECURSE
  "CMakeFiles/qv_testmodule.dir/module.cpp.o"
  "CMakeFiles/qv_testmodule.dir/module.cpp.o.d"
  "libqv_testmodule.pdb"
  "libqv_testmodule.so"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_testmodule.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
