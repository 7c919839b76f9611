file(REMOVE_RECURSE
  "CMakeFiles/process_topology_test.dir/topology_test.cpp.o"
  "CMakeFiles/process_topology_test.dir/topology_test.cpp.o.d"
  "process_topology_test"
  "process_topology_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/process_topology_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
