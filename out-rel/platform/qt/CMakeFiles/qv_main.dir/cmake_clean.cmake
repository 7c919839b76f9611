file(REMOVE_RECURSE
  "CMakeFiles/qv_main.dir/main.cpp.o"
  "CMakeFiles/qv_main.dir/main.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_main.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
