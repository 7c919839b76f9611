# CMake generated Testfile for 
# Source directory: /work/scratch/wide-sets/tests/process
# Build directory: /work/scratch/wide-sets/out-rel/tests/process
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[process_portable_test]=] "/work/scratch/wide-sets/out-rel/tests/process/process_portable_test")
set_tests_properties([=[process_portable_test]=] PROPERTIES  TIMEOUT "120" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/process/CMakeLists.txt;4;qv_gtest;/work/scratch/wide-sets/tests/process/CMakeLists.txt;0;")
add_test([=[process_walk_test]=] "/work/scratch/wide-sets/out-rel/tests/process/process_walk_test")
set_tests_properties([=[process_walk_test]=] PROPERTIES  TIMEOUT "180" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/process/CMakeLists.txt;6;qv_gtest;/work/scratch/wide-sets/tests/process/CMakeLists.txt;0;")
add_test([=[process_topology_test]=] "/work/scratch/wide-sets/out-rel/tests/process/process_topology_test")
set_tests_properties([=[process_topology_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/process/CMakeLists.txt;8;qv_gtest;/work/scratch/wide-sets/tests/process/CMakeLists.txt;0;")
add_test([=[process_enforce_test]=] "/work/scratch/wide-sets/out-rel/tests/process/process_enforce_test")
set_tests_properties([=[process_enforce_test]=] PROPERTIES  TIMEOUT "300" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/process/CMakeLists.txt;9;qv_gtest;/work/scratch/wide-sets/tests/process/CMakeLists.txt;0;")
add_test([=[process_enforce_wide_test]=] "/work/scratch/wide-sets/out-rel/tests/process/process_enforce_wide_test")
set_tests_properties([=[process_enforce_wide_test]=] PROPERTIES  TIMEOUT "300" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/process/CMakeLists.txt;11;qv_gtest;/work/scratch/wide-sets/tests/process/CMakeLists.txt;0;")
add_test([=[process_affinity_wide_test]=] "/work/scratch/wide-sets/out-rel/tests/process/process_affinity_wide_test")
set_tests_properties([=[process_affinity_wide_test]=] PROPERTIES  TIMEOUT "120" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/process/CMakeLists.txt;13;qv_gtest;/work/scratch/wide-sets/tests/process/CMakeLists.txt;0;")
