
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/scratch/wide-sets/ui/boxes.cpp" "ui/CMakeFiles/qv_ui.dir/boxes.cpp.o" "gcc" "ui/CMakeFiles/qv_ui.dir/boxes.cpp.o.d"
  "/work/scratch/wide-sets/ui/dialog.cpp" "ui/CMakeFiles/qv_ui.dir/dialog.cpp.o" "gcc" "ui/CMakeFiles/qv_ui.dir/dialog.cpp.o.d"
  "/work/scratch/wide-sets/ui/fill.cpp" "ui/CMakeFiles/qv_ui.dir/fill.cpp.o" "gcc" "ui/CMakeFiles/qv_ui.dir/fill.cpp.o.d"
  "/work/scratch/wide-sets/ui/globals.cpp" "ui/CMakeFiles/qv_ui.dir/globals.cpp.o" "gcc" "ui/CMakeFiles/qv_ui.dir/globals.cpp.o.d"
  "/work/scratch/wide-sets/ui/listwidth.cpp" "ui/CMakeFiles/qv_ui.dir/listwidth.cpp.o" "gcc" "ui/CMakeFiles/qv_ui.dir/listwidth.cpp.o.d"
  "/work/scratch/wide-sets/ui/rules_window.cpp" "ui/CMakeFiles/qv_ui.dir/rules_window.cpp.o" "gcc" "ui/CMakeFiles/qv_ui.dir/rules_window.cpp.o.d"
  "/work/scratch/wide-sets/ui/styles.cpp" "ui/CMakeFiles/qv_ui.dir/styles.cpp.o" "gcc" "ui/CMakeFiles/qv_ui.dir/styles.cpp.o.d"
  "/work/scratch/wide-sets/ui/tray.cpp" "ui/CMakeFiles/qv_ui.dir/tray.cpp.o" "gcc" "ui/CMakeFiles/qv_ui.dir/tray.cpp.o.d"
  "/work/scratch/wide-sets/ui/traymenu.cpp" "ui/CMakeFiles/qv_ui.dir/traymenu.cpp.o" "gcc" "ui/CMakeFiles/qv_ui.dir/traymenu.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/scratch/wide-sets/out-rel/services/CMakeFiles/qv_services.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/process/CMakeFiles/qv_process.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/platform/qt/CMakeFiles/qv_user.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/util/CMakeFiles/qv_util.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/rules/CMakeFiles/qv_rules.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/platform/CMakeFiles/qv_kernel.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
