file(REMOVE_RECURSE
  "CMakeFiles/qv_sleeper.dir/sleeper.cpp.o"
  "CMakeFiles/qv_sleeper.dir/sleeper.cpp.o.d"
  "qv_sleeper"
  "qv_sleeper.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_sleeper.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
