file(REMOVE_RECURSE
  "CMakeFiles/platform_messages_test.dir/messages_test.cpp.o"
  "CMakeFiles/platform_messages_test.dir/messages_test.cpp.o.d"
  "platform_messages_test"
  "platform_messages_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_messages_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
