file(REMOVE_RECURSE
  "CMakeFiles/qv_process_bench.dir/process_bench.cpp.o"
  "CMakeFiles/qv_process_bench.dir/process_bench.cpp.o.d"
  "qv_process_bench"
  "qv_process_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_process_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
