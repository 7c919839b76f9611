
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/scratch/wide-sets/platform/qt/broadcast.cpp" "platform/qt/CMakeFiles/qv_user.dir/broadcast.cpp.o" "gcc" "platform/qt/CMakeFiles/qv_user.dir/broadcast.cpp.o.d"
  "/work/scratch/wide-sets/platform/qt/controls.cpp" "platform/qt/CMakeFiles/qv_user.dir/controls.cpp.o" "gcc" "platform/qt/CMakeFiles/qv_user.dir/controls.cpp.o.d"
  "/work/scratch/wide-sets/platform/qt/dialog.cpp" "platform/qt/CMakeFiles/qv_user.dir/dialog.cpp.o" "gcc" "platform/qt/CMakeFiles/qv_user.dir/dialog.cpp.o.d"
  "/work/scratch/wide-sets/platform/qt/display.cpp" "platform/qt/CMakeFiles/qv_user.dir/display.cpp.o" "gcc" "platform/qt/CMakeFiles/qv_user.dir/display.cpp.o.d"
  "/work/scratch/wide-sets/platform/qt/file_dialog.cpp" "platform/qt/CMakeFiles/qv_user.dir/file_dialog.cpp.o" "gcc" "platform/qt/CMakeFiles/qv_user.dir/file_dialog.cpp.o.d"
  "/work/scratch/wide-sets/platform/qt/fonts.cpp" "platform/qt/CMakeFiles/qv_user.dir/fonts.cpp.o" "gcc" "platform/qt/CMakeFiles/qv_user.dir/fonts.cpp.o.d"
  "/work/scratch/wide-sets/platform/qt/icon.cpp" "platform/qt/CMakeFiles/qv_user.dir/icon.cpp.o" "gcc" "platform/qt/CMakeFiles/qv_user.dir/icon.cpp.o.d"
  "/work/scratch/wide-sets/platform/qt/listview.cpp" "platform/qt/CMakeFiles/qv_user.dir/listview.cpp.o" "gcc" "platform/qt/CMakeFiles/qv_user.dir/listview.cpp.o.d"
  "/work/scratch/wide-sets/platform/qt/menu.cpp" "platform/qt/CMakeFiles/qv_user.dir/menu.cpp.o" "gcc" "platform/qt/CMakeFiles/qv_user.dir/menu.cpp.o.d"
  "/work/scratch/wide-sets/platform/qt/message_box.cpp" "platform/qt/CMakeFiles/qv_user.dir/message_box.cpp.o" "gcc" "platform/qt/CMakeFiles/qv_user.dir/message_box.cpp.o.d"
  "/work/scratch/wide-sets/platform/qt/messages.cpp" "platform/qt/CMakeFiles/qv_user.dir/messages.cpp.o" "gcc" "platform/qt/CMakeFiles/qv_user.dir/messages.cpp.o.d"
  "/work/scratch/wide-sets/platform/qt/rcfile.cpp" "platform/qt/CMakeFiles/qv_user.dir/rcfile.cpp.o" "gcc" "platform/qt/CMakeFiles/qv_user.dir/rcfile.cpp.o.d"
  "/work/scratch/wide-sets/platform/qt/session.cpp" "platform/qt/CMakeFiles/qv_user.dir/session.cpp.o" "gcc" "platform/qt/CMakeFiles/qv_user.dir/session.cpp.o.d"
  "/work/scratch/wide-sets/platform/qt/timers.cpp" "platform/qt/CMakeFiles/qv_user.dir/timers.cpp.o" "gcc" "platform/qt/CMakeFiles/qv_user.dir/timers.cpp.o.d"
  "/work/scratch/wide-sets/platform/qt/tooltips.cpp" "platform/qt/CMakeFiles/qv_user.dir/tooltips.cpp.o" "gcc" "platform/qt/CMakeFiles/qv_user.dir/tooltips.cpp.o.d"
  "/work/scratch/wide-sets/platform/qt/tray.cpp" "platform/qt/CMakeFiles/qv_user.dir/tray.cpp.o" "gcc" "platform/qt/CMakeFiles/qv_user.dir/tray.cpp.o.d"
  "/work/scratch/wide-sets/platform/qt/windows.cpp" "platform/qt/CMakeFiles/qv_user.dir/windows.cpp.o" "gcc" "platform/qt/CMakeFiles/qv_user.dir/windows.cpp.o.d"
  "/work/scratch/wide-sets/platform/qt/wsprintf.cpp" "platform/qt/CMakeFiles/qv_user.dir/wsprintf.cpp.o" "gcc" "platform/qt/CMakeFiles/qv_user.dir/wsprintf.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/scratch/wide-sets/out-rel/platform/CMakeFiles/qv_kernel.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
