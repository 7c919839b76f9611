file(REMOVE_RECURSE
  "CMakeFiles/qt_poster.dir/poster.cpp.o"
  "CMakeFiles/qt_poster.dir/poster.cpp.o.d"
  "qt_poster"
  "qt_poster.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qt_poster.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
