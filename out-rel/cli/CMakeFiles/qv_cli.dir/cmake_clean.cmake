file(REMOVE_RECURSE
  "CMakeFiles/qv_cli.dir/command_steps.cpp.o"
  "CMakeFiles/qv_cli.dir/command_steps.cpp.o.d"
  "CMakeFiles/qv_cli.dir/headless.cpp.o"
  "CMakeFiles/qv_cli.dir/headless.cpp.o.d"
  "CMakeFiles/qv_cli.dir/json.cpp.o"
  "CMakeFiles/qv_cli.dir/json.cpp.o.d"
  "CMakeFiles/qv_cli.dir/list_status.cpp.o"
  "CMakeFiles/qv_cli.dir/list_status.cpp.o.d"
  "CMakeFiles/qv_cli.dir/map.cpp.o"
  "CMakeFiles/qv_cli.dir/map.cpp.o.d"
  "CMakeFiles/qv_cli.dir/metrics.cpp.o"
  "CMakeFiles/qv_cli.dir/metrics.cpp.o.d"
  "CMakeFiles/qv_cli.dir/options.cpp.o"
  "CMakeFiles/qv_cli.dir/options.cpp.o.d"
  "CMakeFiles/qv_cli.dir/set_rule.cpp.o"
  "CMakeFiles/qv_cli.dir/set_rule.cpp.o.d"
  "CMakeFiles/qv_cli.dir/windowless.cpp.o"
  "CMakeFiles/qv_cli.dir/windowless.cpp.o.d"
  "libqv_cli.a"
  "libqv_cli.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_cli.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
