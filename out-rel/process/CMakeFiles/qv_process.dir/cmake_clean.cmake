file(REMOVE_RECURSE
  "CMakeFiles/qv_process.dir/affinity.cpp.o"
  "CMakeFiles/qv_process.dir/affinity.cpp.o.d"
  "CMakeFiles/qv_process.dir/affinity_wide.cpp.o"
  "CMakeFiles/qv_process.dir/affinity_wide.cpp.o.d"
  "CMakeFiles/qv_process.dir/enforce.cpp.o"
  "CMakeFiles/qv_process.dir/enforce.cpp.o.d"
  "CMakeFiles/qv_process.dir/enforce_report.cpp.o"
  "CMakeFiles/qv_process.dir/enforce_report.cpp.o.d"
  "CMakeFiles/qv_process.dir/enforce_sets.cpp.o"
  "CMakeFiles/qv_process.dir/enforce_sets.cpp.o.d"
  "CMakeFiles/qv_process.dir/enforce_thread.cpp.o"
  "CMakeFiles/qv_process.dir/enforce_thread.cpp.o.d"
  "CMakeFiles/qv_process.dir/enforce_told.cpp.o"
  "CMakeFiles/qv_process.dir/enforce_told.cpp.o.d"
  "CMakeFiles/qv_process.dir/enum.cpp.o"
  "CMakeFiles/qv_process.dir/enum.cpp.o.d"
  "CMakeFiles/qv_process.dir/status.cpp.o"
  "CMakeFiles/qv_process.dir/status.cpp.o.d"
  "CMakeFiles/qv_process.dir/status_sets.cpp.o"
  "CMakeFiles/qv_process.dir/status_sets.cpp.o.d"
  "CMakeFiles/qv_process.dir/topology.cpp.o"
  "CMakeFiles/qv_process.dir/topology.cpp.o.d"
  "CMakeFiles/qv_process.dir/topology_records.cpp.o"
  "CMakeFiles/qv_process.dir/topology_records.cpp.o.d"
  "CMakeFiles/qv_process.dir/topology_sets.cpp.o"
  "CMakeFiles/qv_process.dir/topology_sets.cpp.o.d"
  "CMakeFiles/qv_process.dir/topology_text.cpp.o"
  "CMakeFiles/qv_process.dir/topology_text.cpp.o.d"
  "libqv_process.a"
  "libqv_process.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_process.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
