file(REMOVE_RECURSE
  "CMakeFiles/platform_console_test.dir/console_test.cpp.o"
  "CMakeFiles/platform_console_test.dir/console_test.cpp.o.d"
  "platform_console_test"
  "platform_console_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_console_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
