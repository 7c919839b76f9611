
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/scratch/wide-sets/cli/command_steps.cpp" "cli/CMakeFiles/qv_cli.dir/command_steps.cpp.o" "gcc" "cli/CMakeFiles/qv_cli.dir/command_steps.cpp.o.d"
  "/work/scratch/wide-sets/cli/headless.cpp" "cli/CMakeFiles/qv_cli.dir/headless.cpp.o" "gcc" "cli/CMakeFiles/qv_cli.dir/headless.cpp.o.d"
  "/work/scratch/wide-sets/cli/json.cpp" "cli/CMakeFiles/qv_cli.dir/json.cpp.o" "gcc" "cli/CMakeFiles/qv_cli.dir/json.cpp.o.d"
  "/work/scratch/wide-sets/cli/list_status.cpp" "cli/CMakeFiles/qv_cli.dir/list_status.cpp.o" "gcc" "cli/CMakeFiles/qv_cli.dir/list_status.cpp.o.d"
  "/work/scratch/wide-sets/cli/map.cpp" "cli/CMakeFiles/qv_cli.dir/map.cpp.o" "gcc" "cli/CMakeFiles/qv_cli.dir/map.cpp.o.d"
  "/work/scratch/wide-sets/cli/metrics.cpp" "cli/CMakeFiles/qv_cli.dir/metrics.cpp.o" "gcc" "cli/CMakeFiles/qv_cli.dir/metrics.cpp.o.d"
  "/work/scratch/wide-sets/cli/options.cpp" "cli/CMakeFiles/qv_cli.dir/options.cpp.o" "gcc" "cli/CMakeFiles/qv_cli.dir/options.cpp.o.d"
  "/work/scratch/wide-sets/cli/set_rule.cpp" "cli/CMakeFiles/qv_cli.dir/set_rule.cpp.o" "gcc" "cli/CMakeFiles/qv_cli.dir/set_rule.cpp.o.d"
  "/work/scratch/wide-sets/cli/windowless.cpp" "cli/CMakeFiles/qv_cli.dir/windowless.cpp.o" "gcc" "cli/CMakeFiles/qv_cli.dir/windowless.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/scratch/wide-sets/out-rel/services/CMakeFiles/qv_services.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/process/CMakeFiles/qv_process.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/util/CMakeFiles/qv_util.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/rules/CMakeFiles/qv_rules.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/platform/CMakeFiles/qv_kernel.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
