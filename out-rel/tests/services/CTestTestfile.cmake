# CMake generated Testfile for 
# Source directory: /work/scratch/wide-sets/tests/services
# Build directory: /work/scratch/wide-sets/out-rel/tests/services
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[qv_services_errors_test]=] "/work/scratch/wide-sets/out-rel/tests/services/qv_services_errors_test")
set_tests_properties([=[qv_services_errors_test]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/services/CMakeLists.txt;5;qv_gtest;/work/scratch/wide-sets/tests/services/CMakeLists.txt;0;")
add_test([=[qv_services_rules_test]=] "/work/scratch/wide-sets/out-rel/tests/services/qv_services_rules_test")
set_tests_properties([=[qv_services_rules_test]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT "120" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/services/CMakeLists.txt;7;qv_gtest;/work/scratch/wide-sets/tests/services/CMakeLists.txt;0;")
add_test([=[qv_services_autostart_test]=] "/work/scratch/wide-sets/out-rel/tests/services/qv_services_autostart_test")
set_tests_properties([=[qv_services_autostart_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/services/CMakeLists.txt;9;qv_gtest;/work/scratch/wide-sets/tests/services/CMakeLists.txt;0;")
add_test([=[qv_services_resident_test]=] "/work/scratch/wide-sets/out-rel/tests/services/qv_services_resident_test")
set_tests_properties([=[qv_services_resident_test]=] PROPERTIES  TIMEOUT "120" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/services/CMakeLists.txt;14;qv_gtest;/work/scratch/wide-sets/tests/services/CMakeLists.txt;0;")
add_test([=[qv_services_rule_change_test]=] "/work/scratch/wide-sets/out-rel/tests/services/qv_services_rule_change_test")
set_tests_properties([=[qv_services_rule_change_test]=] PROPERTIES  TIMEOUT "120" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/services/CMakeLists.txt;18;qv_gtest;/work/scratch/wide-sets/tests/services/CMakeLists.txt;0;")
