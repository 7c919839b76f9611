file(REMOVE_RECURSE
  "CMakeFiles/qv_util.dir/cpulist.cpp.o"
  "CMakeFiles/qv_util.dir/cpulist.cpp.o.d"
  "CMakeFiles/qv_util.dir/cpuset.cpp.o"
  "CMakeFiles/qv_util.dir/cpuset.cpp.o.d"
  "CMakeFiles/qv_util.dir/julian.cpp.o"
  "CMakeFiles/qv_util.dir/julian.cpp.o.d"
  "CMakeFiles/qv_util.dir/strsust.cpp.o"
  "CMakeFiles/qv_util.dir/strsust.cpp.o.d"
  "CMakeFiles/qv_util.dir/utf8.cpp.o"
  "CMakeFiles/qv_util.dir/utf8.cpp.o.d"
  "libqv_util.a"
  "libqv_util.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_util.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
