file(REMOVE_RECURSE
  "CMakeFiles/qv_cli_commands_test.dir/commands_test.cpp.o"
  "CMakeFiles/qv_cli_commands_test.dir/commands_test.cpp.o.d"
  "qv_cli_commands_test"
  "qv_cli_commands_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_cli_commands_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
