file(REMOVE_RECURSE
  "CMakeFiles/qv_bench_exec"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/qv_bench_exec.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
