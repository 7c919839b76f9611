# CMake generated Testfile for 
# Source directory: /work/scratch/wide-sets/tests/cli
# Build directory: /work/scratch/wide-sets/out-rel/tests/cli
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[qv_cli_commands_test]=] "/work/scratch/wide-sets/out-rel/tests/cli/qv_cli_commands_test")
set_tests_properties([=[qv_cli_commands_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/cli/CMakeLists.txt;4;qv_gtest;/work/scratch/wide-sets/tests/cli/CMakeLists.txt;0;")
add_test([=[qv_cli_escape_test]=] "/work/scratch/wide-sets/out-rel/tests/cli/qv_cli_escape_test")
set_tests_properties([=[qv_cli_escape_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/cli/CMakeLists.txt;8;qv_gtest;/work/scratch/wide-sets/tests/cli/CMakeLists.txt;0;")
add_test([=[qv_cli_metrics_test]=] "/work/scratch/wide-sets/out-rel/tests/cli/qv_cli_metrics_test")
set_tests_properties([=[qv_cli_metrics_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/cli/CMakeLists.txt;12;qv_gtest;/work/scratch/wide-sets/tests/cli/CMakeLists.txt;0;")
add_test([=[qv_cli_set_options_test]=] "/work/scratch/wide-sets/out-rel/tests/cli/qv_cli_set_options_test")
set_tests_properties([=[qv_cli_set_options_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/cli/CMakeLists.txt;16;qv_gtest;/work/scratch/wide-sets/tests/cli/CMakeLists.txt;0;")
