file(REMOVE_RECURSE
  "CMakeFiles/qv_icon_png.dir/icon_png.cpp.o"
  "CMakeFiles/qv_icon_png.dir/icon_png.cpp.o.d"
  "qv_icon_png"
  "qv_icon_png.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_icon_png.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
