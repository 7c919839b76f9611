file(REMOVE_RECURSE
  "CMakeFiles/qv_bench_bare_dialog.dir/bare_dialog.cpp.o"
  "CMakeFiles/qv_bench_bare_dialog.dir/bare_dialog.cpp.o.d"
  "qv_bench_bare_dialog"
  "qv_bench_bare_dialog.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_bench_bare_dialog.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
