# CMake generated Testfile for 
# Source directory: /work/scratch/wide-sets/tests/qt
# Build directory: /work/scratch/wide-sets/out-rel/tests/qt
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[qt_dialog_test]=] "/work/scratch/wide-sets/out-rel/tests/qt/qt_dialog_test")
set_tests_properties([=[qt_dialog_test]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT "120" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/qt/CMakeLists.txt;6;qv_gtest;/work/scratch/wide-sets/tests/qt/CMakeLists.txt;0;")
add_test([=[qt_rcfile_test]=] "/work/scratch/wide-sets/out-rel/tests/qt/qt_rcfile_test")
set_tests_properties([=[qt_rcfile_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/qt/CMakeLists.txt;12;qv_gtest;/work/scratch/wide-sets/tests/qt/CMakeLists.txt;0;")
add_test([=[qt_menu_test]=] "/work/scratch/wide-sets/out-rel/tests/qt/qt_menu_test")
set_tests_properties([=[qt_menu_test]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/qt/CMakeLists.txt;13;qv_gtest;/work/scratch/wide-sets/tests/qt/CMakeLists.txt;0;")
add_test([=[qt_access_keys_test]=] "/work/scratch/wide-sets/out-rel/tests/qt/qt_access_keys_test")
set_tests_properties([=[qt_access_keys_test]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/qt/CMakeLists.txt;15;qv_gtest;/work/scratch/wide-sets/tests/qt/CMakeLists.txt;0;")
add_test([=[qt_processes_test]=] "/work/scratch/wide-sets/out-rel/tests/qt/qt_processes_test")
set_tests_properties([=[qt_processes_test]=] PROPERTIES  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT "60" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/CMakeLists.txt;12;add_test;/work/scratch/wide-sets/tests/qt/CMakeLists.txt;20;qv_gtest;/work/scratch/wide-sets/tests/qt/CMakeLists.txt;0;")
add_test([=[qt_no_display]=] "/work/scratch/wide-sets/tests/qt/no_display.sh" "/work/scratch/wide-sets/out-rel/tests/qt/qv_ui_probe")
set_tests_properties([=[qt_no_display]=] PROPERTIES  TIMEOUT "60" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/qt/CMakeLists.txt;28;add_test;/work/scratch/wide-sets/tests/qt/CMakeLists.txt;0;")
add_test([=[qt_e2e_tray]=] "/work/scratch/wide-sets/tests/qt/e2e_tray.sh" "/work/scratch/wide-sets/out-rel/tests/qt/qv_ui_probe" "/work/scratch/wide-sets/resources/quorvane.rc")
set_tests_properties([=[qt_e2e_tray]=] PROPERTIES  LABELS "e2e" TIMEOUT "180" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/qt/CMakeLists.txt;30;add_test;/work/scratch/wide-sets/tests/qt/CMakeLists.txt;0;")
add_test([=[qt_icon_generated]=] "bash" "/work/scratch/wide-sets/tests/qt/icon_generated.sh" "/work/scratch/wide-sets/resources")
set_tests_properties([=[qt_icon_generated]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/qt/CMakeLists.txt;34;add_test;/work/scratch/wide-sets/tests/qt/CMakeLists.txt;0;")
add_test([=[qt_wayland]=] "bash" "/work/scratch/wide-sets/tests/qt/wayland.sh" "/work/scratch/wide-sets/out-rel/tests/qt/qt_wayland_test")
set_tests_properties([=[qt_wayland]=] PROPERTIES  LABELS "e2e" TIMEOUT "120" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/qt/CMakeLists.txt;39;add_test;/work/scratch/wide-sets/tests/qt/CMakeLists.txt;0;")
