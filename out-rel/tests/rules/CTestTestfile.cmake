# CMake generated Testfile for 
# Source directory: /work/scratch/wide-sets/tests/rules
# Build directory: /work/scratch/wide-sets/out-rel/tests/rules
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[rules_files_test]=] "/work/scratch/wide-sets/out-rel/tests/rules/rules_files_test")
set_tests_properties([=[rules_files_test]=] PROPERTIES  TIMEOUT "120" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;2;qv_gtest;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;0;")
add_test([=[rules_data_test]=] "/work/scratch/wide-sets/out-rel/tests/rules/rules_data_test")
set_tests_properties([=[rules_data_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;3;qv_gtest;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;0;")
add_test([=[rules_sort_test]=] "/work/scratch/wide-sets/out-rel/tests/rules/rules_sort_test")
set_tests_properties([=[rules_sort_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;4;qv_gtest;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;0;")
add_test([=[rules_binfile_test]=] "/work/scratch/wide-sets/out-rel/tests/rules/rules_binfile_test")
set_tests_properties([=[rules_binfile_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;5;qv_gtest;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;0;")
add_test([=[rules_mydata_test]=] "/work/scratch/wide-sets/out-rel/tests/rules/rules_mydata_test")
set_tests_properties([=[rules_mydata_test]=] PROPERTIES  TIMEOUT "120" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;6;qv_gtest;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;0;")
add_test([=[rules_find_test]=] "/work/scratch/wide-sets/out-rel/tests/rules/rules_find_test")
set_tests_properties([=[rules_find_test]=] PROPERTIES  TIMEOUT "120" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;7;qv_gtest;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;0;")
add_test([=[rules_at_rule_test]=] "/work/scratch/wide-sets/out-rel/tests/rules/rules_at_rule_test")
set_tests_properties([=[rules_at_rule_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;8;qv_gtest;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;0;")
add_test([=[rules_stamp_test]=] "/work/scratch/wide-sets/out-rel/tests/rules/rules_stamp_test")
set_tests_properties([=[rules_stamp_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;9;qv_gtest;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;0;")
add_test([=[rules_mydata_posix_test]=] "/work/scratch/wide-sets/out-rel/tests/rules/rules_mydata_posix_test")
set_tests_properties([=[rules_mydata_posix_test]=] PROPERTIES  TIMEOUT "300" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;12;qv_gtest;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;0;")
add_test([=[rules_stamp_posix_test]=] "/work/scratch/wide-sets/out-rel/tests/rules/rules_stamp_posix_test")
set_tests_properties([=[rules_stamp_posix_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;13;qv_gtest;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;0;")
add_test([=[rules_save_flush_test]=] "/work/scratch/wide-sets/out-rel/tests/rules/rules_save_flush_test")
set_tests_properties([=[rules_save_flush_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;15;qv_gtest;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;0;")
add_test([=[rules_load_error_test]=] "/work/scratch/wide-sets/out-rel/tests/rules/rules_load_error_test")
set_tests_properties([=[rules_load_error_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;19;qv_gtest;/work/scratch/wide-sets/tests/rules/CMakeLists.txt;0;")
