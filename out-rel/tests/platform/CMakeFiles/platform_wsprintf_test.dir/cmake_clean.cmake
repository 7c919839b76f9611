file(REMOVE_RECURSE
  "CMakeFiles/platform_wsprintf_test.dir/wsprintf_test.cpp.o"
  "CMakeFiles/platform_wsprintf_test.dir/wsprintf_test.cpp.o.d"
  "platform_wsprintf_test"
  "platform_wsprintf_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_wsprintf_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
