file(REMOVE_RECURSE
  "CMakeFiles/qv_nowindow.dir/nowindow/user.cpp.o"
  "CMakeFiles/qv_nowindow.dir/nowindow/user.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_nowindow.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
