file(REMOVE_RECURSE
  "CMakeFiles/qv_bench_pass_scale"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/qv_bench_pass_scale.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
