file(REMOVE_RECURSE
  "CMakeFiles/qv_vm_check.dir/vm_check.cpp.o"
  "CMakeFiles/qv_vm_check.dir/vm_check.cpp.o.d"
  "qv_vm_check"
  "qv_vm_check.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_vm_check.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
