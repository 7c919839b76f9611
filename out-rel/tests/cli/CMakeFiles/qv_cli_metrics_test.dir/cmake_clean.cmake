file(REMOVE_RECURSE
  "CMakeFiles/qv_cli_metrics_test.dir/metrics_test.cpp.o"
  "CMakeFiles/qv_cli_metrics_test.dir/metrics_test.cpp.o.d"
  "qv_cli_metrics_test"
  "qv_cli_metrics_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_cli_metrics_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
