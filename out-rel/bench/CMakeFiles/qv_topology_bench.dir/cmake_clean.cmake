file(REMOVE_RECURSE
  "CMakeFiles/qv_topology_bench.dir/topology_bench.cpp.o"
  "CMakeFiles/qv_topology_bench.dir/topology_bench.cpp.o.d"
  "qv_topology_bench"
  "qv_topology_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_topology_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
