
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/scratch/wide-sets/process/affinity.cpp" "process/CMakeFiles/qv_process.dir/affinity.cpp.o" "gcc" "process/CMakeFiles/qv_process.dir/affinity.cpp.o.d"
  "/work/scratch/wide-sets/process/affinity_wide.cpp" "process/CMakeFiles/qv_process.dir/affinity_wide.cpp.o" "gcc" "process/CMakeFiles/qv_process.dir/affinity_wide.cpp.o.d"
  "/work/scratch/wide-sets/process/enforce.cpp" "process/CMakeFiles/qv_process.dir/enforce.cpp.o" "gcc" "process/CMakeFiles/qv_process.dir/enforce.cpp.o.d"
  "/work/scratch/wide-sets/process/enforce_report.cpp" "process/CMakeFiles/qv_process.dir/enforce_report.cpp.o" "gcc" "process/CMakeFiles/qv_process.dir/enforce_report.cpp.o.d"
  "/work/scratch/wide-sets/process/enforce_sets.cpp" "process/CMakeFiles/qv_process.dir/enforce_sets.cpp.o" "gcc" "process/CMakeFiles/qv_process.dir/enforce_sets.cpp.o.d"
  "/work/scratch/wide-sets/process/enforce_thread.cpp" "process/CMakeFiles/qv_process.dir/enforce_thread.cpp.o" "gcc" "process/CMakeFiles/qv_process.dir/enforce_thread.cpp.o.d"
  "/work/scratch/wide-sets/process/enforce_told.cpp" "process/CMakeFiles/qv_process.dir/enforce_told.cpp.o" "gcc" "process/CMakeFiles/qv_process.dir/enforce_told.cpp.o.d"
  "/work/scratch/wide-sets/process/enum.cpp" "process/CMakeFiles/qv_process.dir/enum.cpp.o" "gcc" "process/CMakeFiles/qv_process.dir/enum.cpp.o.d"
  "/work/scratch/wide-sets/process/status.cpp" "process/CMakeFiles/qv_process.dir/status.cpp.o" "gcc" "process/CMakeFiles/qv_process.dir/status.cpp.o.d"
  "/work/scratch/wide-sets/process/status_sets.cpp" "process/CMakeFiles/qv_process.dir/status_sets.cpp.o" "gcc" "process/CMakeFiles/qv_process.dir/status_sets.cpp.o.d"
  "/work/scratch/wide-sets/process/topology.cpp" "process/CMakeFiles/qv_process.dir/topology.cpp.o" "gcc" "process/CMakeFiles/qv_process.dir/topology.cpp.o.d"
  "/work/scratch/wide-sets/process/topology_records.cpp" "process/CMakeFiles/qv_process.dir/topology_records.cpp.o" "gcc" "process/CMakeFiles/qv_process.dir/topology_records.cpp.o.d"
  "/work/scratch/wide-sets/process/topology_sets.cpp" "process/CMakeFiles/qv_process.dir/topology_sets.cpp.o" "gcc" "process/CMakeFiles/qv_process.dir/topology_sets.cpp.o.d"
  "/work/scratch/wide-sets/process/topology_text.cpp" "process/CMakeFiles/qv_process.dir/topology_text.cpp.o" "gcc" "process/CMakeFiles/qv_process.dir/topology_text.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/scratch/wide-sets/out-rel/rules/CMakeFiles/qv_rules.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/util/CMakeFiles/qv_util.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/platform/CMakeFiles/qv_kernel.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
