file(REMOVE_RECURSE
  "CMakeFiles/qv_testsupport.dir/process.cpp.o"
  "CMakeFiles/qv_testsupport.dir/process.cpp.o.d"
  "CMakeFiles/qv_testsupport.dir/process_linux.cpp.o"
  "CMakeFiles/qv_testsupport.dir/process_linux.cpp.o.d"
  "libqv_testsupport.a"
  "libqv_testsupport.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_testsupport.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
