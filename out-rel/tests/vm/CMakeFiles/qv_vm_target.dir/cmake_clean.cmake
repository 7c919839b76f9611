file(REMOVE_RECURSE
  "CMakeFiles/qv_vm_target.dir/__/support/sleeper.cpp.o"
  "CMakeFiles/qv_vm_target.dir/__/support/sleeper.cpp.o.d"
  "qv_vm_target"
  "qv_vm_target.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_vm_target.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
