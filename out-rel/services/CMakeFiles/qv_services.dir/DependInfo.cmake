
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/scratch/wide-sets/services/autostart.cpp" "services/CMakeFiles/qv_services.dir/autostart.cpp.o" "gcc" "services/CMakeFiles/qv_services.dir/autostart.cpp.o.d"
  "/work/scratch/wide-sets/services/errors.cpp" "services/CMakeFiles/qv_services.dir/errors.cpp.o" "gcc" "services/CMakeFiles/qv_services.dir/errors.cpp.o.d"
  "/work/scratch/wide-sets/services/folder.cpp" "services/CMakeFiles/qv_services.dir/folder.cpp.o" "gcc" "services/CMakeFiles/qv_services.dir/folder.cpp.o.d"
  "/work/scratch/wide-sets/services/instance.cpp" "services/CMakeFiles/qv_services.dir/instance.cpp.o" "gcc" "services/CMakeFiles/qv_services.dir/instance.cpp.o.d"
  "/work/scratch/wide-sets/services/paths.cpp" "services/CMakeFiles/qv_services.dir/paths.cpp.o" "gcc" "services/CMakeFiles/qv_services.dir/paths.cpp.o.d"
  "/work/scratch/wide-sets/services/resident.cpp" "services/CMakeFiles/qv_services.dir/resident.cpp.o" "gcc" "services/CMakeFiles/qv_services.dir/resident.cpp.o.d"
  "/work/scratch/wide-sets/services/rule_change.cpp" "services/CMakeFiles/qv_services.dir/rule_change.cpp.o" "gcc" "services/CMakeFiles/qv_services.dir/rule_change.cpp.o.d"
  "/work/scratch/wide-sets/services/rules_file.cpp" "services/CMakeFiles/qv_services.dir/rules_file.cpp.o" "gcc" "services/CMakeFiles/qv_services.dir/rules_file.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/scratch/wide-sets/out-rel/process/CMakeFiles/qv_process.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/util/CMakeFiles/qv_util.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/rules/CMakeFiles/qv_rules.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/platform/CMakeFiles/qv_kernel.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
