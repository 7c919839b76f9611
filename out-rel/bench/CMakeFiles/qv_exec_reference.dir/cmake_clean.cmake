file(REMOVE_RECURSE
  "CMakeFiles/qv_exec_reference.dir/exec_reference.cpp.o"
  "CMakeFiles/qv_exec_reference.dir/exec_reference.cpp.o.d"
  "qv_exec_reference"
  "qv_exec_reference.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_exec_reference.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
