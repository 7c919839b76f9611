# CMake generated Testfile for 
# Source directory: /work/scratch/wide-sets/tests/platform
# Build directory: /work/scratch/wide-sets/out-rel/tests/platform
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[platform_files_test]=] "/work/scratch/wide-sets/out-rel/tests/platform/platform_files_test")
set_tests_properties([=[platform_files_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;3;qv_gtest;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;0;")
add_test([=[platform_memory_test]=] "/work/scratch/wide-sets/out-rel/tests/platform/platform_memory_test")
set_tests_properties([=[platform_memory_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;4;qv_gtest;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;0;")
add_test([=[platform_modules_test]=] "/work/scratch/wide-sets/out-rel/tests/platform/platform_modules_test")
set_tests_properties([=[platform_modules_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;5;qv_gtest;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;0;")
add_test([=[platform_messages_test]=] "/work/scratch/wide-sets/out-rel/tests/platform/platform_messages_test")
set_tests_properties([=[platform_messages_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;6;qv_gtest;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;0;")
add_test([=[platform_final_path_test]=] "/work/scratch/wide-sets/out-rel/tests/platform/platform_final_path_test")
set_tests_properties([=[platform_final_path_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;7;qv_gtest;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;0;")
add_test([=[platform_mutex_test]=] "/work/scratch/wide-sets/out-rel/tests/platform/platform_mutex_test")
set_tests_properties([=[platform_mutex_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;8;qv_gtest;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;0;")
add_test([=[platform_console_test]=] "/work/scratch/wide-sets/out-rel/tests/platform/platform_console_test")
set_tests_properties([=[platform_console_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;9;qv_gtest;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;0;")
add_test([=[platform_layer_test]=] "/work/scratch/wide-sets/out-rel/tests/platform/platform_layer_test")
set_tests_properties([=[platform_layer_test]=] PROPERTIES  TIMEOUT "180" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;11;qv_gtest;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;0;")
add_test([=[platform_groups_test]=] "/work/scratch/wide-sets/out-rel/tests/platform/platform_groups_test")
set_tests_properties([=[platform_groups_test]=] PROPERTIES  TIMEOUT "120" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;13;qv_gtest;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;0;")
add_test([=[platform_wsprintf_test]=] "/work/scratch/wide-sets/out-rel/tests/platform/platform_wsprintf_test")
set_tests_properties([=[platform_wsprintf_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;28;qv_gtest;/work/scratch/wide-sets/tests/platform/CMakeLists.txt;0;")
