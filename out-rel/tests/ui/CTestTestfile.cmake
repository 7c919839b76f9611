# CMake generated Testfile for 
# Source directory: /work/scratch/wide-sets/tests/ui
# Build directory: /work/scratch/wide-sets/out-rel/tests/ui
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[qv_ui_styles_test]=] "/work/scratch/wide-sets/out-rel/tests/ui/qv_ui_styles_test")
set_tests_properties([=[qv_ui_styles_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/ui/CMakeLists.txt;3;qv_gtest;/work/scratch/wide-sets/tests/ui/CMakeLists.txt;0;")
add_test([=[qv_ui_tray_test]=] "/work/scratch/wide-sets/out-rel/tests/ui/qv_ui_tray_test")
set_tests_properties([=[qv_ui_tray_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/ui/CMakeLists.txt;7;qv_gtest;/work/scratch/wide-sets/tests/ui/CMakeLists.txt;0;")
add_test([=[qv_ui_dialog_test]=] "/work/scratch/wide-sets/out-rel/tests/ui/qv_ui_dialog_test")
set_tests_properties([=[qv_ui_dialog_test]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT "180" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/ui/CMakeLists.txt;8;qv_gtest;/work/scratch/wide-sets/tests/ui/CMakeLists.txt;0;")
add_test([=[qv_ui_rules_window_test]=] "/work/scratch/wide-sets/out-rel/tests/ui/qv_ui_rules_window_test")
set_tests_properties([=[qv_ui_rules_window_test]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/ui/CMakeLists.txt;10;qv_gtest;/work/scratch/wide-sets/tests/ui/CMakeLists.txt;0;")
add_test([=[qv_ui_rule_change_test]=] "/work/scratch/wide-sets/out-rel/tests/ui/qv_ui_rule_change_test")
set_tests_properties([=[qv_ui_rule_change_test]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/ui/CMakeLists.txt;14;qv_gtest;/work/scratch/wide-sets/tests/ui/CMakeLists.txt;0;")
add_test([=[qv_ui_rules_keys_test]=] "/work/scratch/wide-sets/out-rel/tests/ui/qv_ui_rules_keys_test")
set_tests_properties([=[qv_ui_rules_keys_test]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/ui/CMakeLists.txt;18;qv_gtest;/work/scratch/wide-sets/tests/ui/CMakeLists.txt;0;")
add_test([=[qv_ui_other_user_test]=] "/work/scratch/wide-sets/out-rel/tests/ui/qv_ui_other_user_test")
set_tests_properties([=[qv_ui_other_user_test]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/ui/CMakeLists.txt;22;qv_gtest;/work/scratch/wide-sets/tests/ui/CMakeLists.txt;0;")
