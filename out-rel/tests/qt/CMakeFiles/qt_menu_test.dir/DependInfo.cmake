
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/scratch/wide-sets/tests/qt/menu_test.cpp" "tests/qt/CMakeFiles/qt_menu_test.dir/menu_test.cpp.o" "gcc" "tests/qt/CMakeFiles/qt_menu_test.dir/menu_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/scratch/wide-sets/out-rel/platform/qt/CMakeFiles/qv_user.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/platform/CMakeFiles/qv_kernel.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
