
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/scratch/wide-sets/util/cpulist.cpp" "util/CMakeFiles/qv_util.dir/cpulist.cpp.o" "gcc" "util/CMakeFiles/qv_util.dir/cpulist.cpp.o.d"
  "/work/scratch/wide-sets/util/cpuset.cpp" "util/CMakeFiles/qv_util.dir/cpuset.cpp.o" "gcc" "util/CMakeFiles/qv_util.dir/cpuset.cpp.o.d"
  "/work/scratch/wide-sets/util/julian.cpp" "util/CMakeFiles/qv_util.dir/julian.cpp.o" "gcc" "util/CMakeFiles/qv_util.dir/julian.cpp.o.d"
  "/work/scratch/wide-sets/util/strsust.cpp" "util/CMakeFiles/qv_util.dir/strsust.cpp.o" "gcc" "util/CMakeFiles/qv_util.dir/strsust.cpp.o.d"
  "/work/scratch/wide-sets/util/utf8.cpp" "util/CMakeFiles/qv_util.dir/utf8.cpp.o" "gcc" "util/CMakeFiles/qv_util.dir/utf8.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
