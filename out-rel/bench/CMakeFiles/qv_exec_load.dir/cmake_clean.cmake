file(REMOVE_RECURSE
  "CMakeFiles/qv_exec_load.dir/exec_load.cpp.o"
  "CMakeFiles/qv_exec_load.dir/exec_load.cpp.o.d"
  "qv_exec_load"
  "qv_exec_load.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_exec_load.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
