# CMake generated Testfile for 
# Source directory: /work/scratch/wide-sets/tests/util
# Build directory: /work/scratch/wide-sets/out-rel/tests/util
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[util_julian_test]=] "/work/scratch/wide-sets/out-rel/tests/util/util_julian_test")
set_tests_properties([=[util_julian_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/util/CMakeLists.txt;2;qv_gtest;/work/scratch/wide-sets/tests/util/CMakeLists.txt;0;")
add_test([=[util_strsust_test]=] "/work/scratch/wide-sets/out-rel/tests/util/util_strsust_test")
set_tests_properties([=[util_strsust_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/util/CMakeLists.txt;3;qv_gtest;/work/scratch/wide-sets/tests/util/CMakeLists.txt;0;")
add_test([=[util_cpulist_test]=] "/work/scratch/wide-sets/out-rel/tests/util/util_cpulist_test")
set_tests_properties([=[util_cpulist_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/util/CMakeLists.txt;4;qv_gtest;/work/scratch/wide-sets/tests/util/CMakeLists.txt;0;")
add_test([=[util_cpuset_test]=] "/work/scratch/wide-sets/out-rel/tests/util/util_cpuset_test")
set_tests_properties([=[util_cpuset_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/util/CMakeLists.txt;5;qv_gtest;/work/scratch/wide-sets/tests/util/CMakeLists.txt;0;")
