
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/scratch/wide-sets/rules/at_rule.cpp" "rules/CMakeFiles/qv_rules.dir/at_rule.cpp.o" "gcc" "rules/CMakeFiles/qv_rules.dir/at_rule.cpp.o.d"
  "/work/scratch/wide-sets/rules/binfile.cpp" "rules/CMakeFiles/qv_rules.dir/binfile.cpp.o" "gcc" "rules/CMakeFiles/qv_rules.dir/binfile.cpp.o.d"
  "/work/scratch/wide-sets/rules/container.cpp" "rules/CMakeFiles/qv_rules.dir/container.cpp.o" "gcc" "rules/CMakeFiles/qv_rules.dir/container.cpp.o.d"
  "/work/scratch/wide-sets/rules/data.cpp" "rules/CMakeFiles/qv_rules.dir/data.cpp.o" "gcc" "rules/CMakeFiles/qv_rules.dir/data.cpp.o.d"
  "/work/scratch/wide-sets/rules/files.cpp" "rules/CMakeFiles/qv_rules.dir/files.cpp.o" "gcc" "rules/CMakeFiles/qv_rules.dir/files.cpp.o.d"
  "/work/scratch/wide-sets/rules/kept_lines.cpp" "rules/CMakeFiles/qv_rules.dir/kept_lines.cpp.o" "gcc" "rules/CMakeFiles/qv_rules.dir/kept_lines.cpp.o.d"
  "/work/scratch/wide-sets/rules/mydata.cpp" "rules/CMakeFiles/qv_rules.dir/mydata.cpp.o" "gcc" "rules/CMakeFiles/qv_rules.dir/mydata.cpp.o.d"
  "/work/scratch/wide-sets/rules/name_index.cpp" "rules/CMakeFiles/qv_rules.dir/name_index.cpp.o" "gcc" "rules/CMakeFiles/qv_rules.dir/name_index.cpp.o.d"
  "/work/scratch/wide-sets/rules/rule_line.cpp" "rules/CMakeFiles/qv_rules.dir/rule_line.cpp.o" "gcc" "rules/CMakeFiles/qv_rules.dir/rule_line.cpp.o.d"
  "/work/scratch/wide-sets/rules/sort.cpp" "rules/CMakeFiles/qv_rules.dir/sort.cpp.o" "gcc" "rules/CMakeFiles/qv_rules.dir/sort.cpp.o.d"
  "/work/scratch/wide-sets/rules/stamp.cpp" "rules/CMakeFiles/qv_rules.dir/stamp.cpp.o" "gcc" "rules/CMakeFiles/qv_rules.dir/stamp.cpp.o.d"
  "/work/scratch/wide-sets/rules/whole_file.cpp" "rules/CMakeFiles/qv_rules.dir/whole_file.cpp.o" "gcc" "rules/CMakeFiles/qv_rules.dir/whole_file.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/scratch/wide-sets/out-rel/platform/CMakeFiles/qv_kernel.dir/DependInfo.cmake"
  "/work/scratch/wide-sets/out-rel/util/CMakeFiles/qv_util.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
