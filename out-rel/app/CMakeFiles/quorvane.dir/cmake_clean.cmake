file(REMOVE_RECURSE
  "CMakeFiles/quorvane.dir/winmain.cpp.o"
  "CMakeFiles/quorvane.dir/winmain.cpp.o.d"
  "quorvane"
  "quorvane.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/quorvane.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
