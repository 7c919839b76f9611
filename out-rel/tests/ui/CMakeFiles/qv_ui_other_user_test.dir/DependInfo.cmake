
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/scratch/wide-sets/tests/ui/other_user_test.cpp" "tests/ui/CMakeFiles/qv_ui_other_user_test.dir/other_user_test.cpp.o" "gcc" "tests/ui/CMakeFiles/qv_ui_other_user_test.dir/other_user_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/scratch/wide-sets/out-rel/ui/CMakeFiles/qv_ui.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/tests/support/CMakeFiles/qv_testsupport.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/services/CMakeFiles/qv_services.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/process/CMakeFiles/qv_process.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/rules/CMakeFiles/qv_rules.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/platform/qt/CMakeFiles/qv_user.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/platform/CMakeFiles/qv_kernel.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/util/CMakeFiles/qv_util.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
