file(REMOVE_RECURSE
  ".rcc/qrc_quorvane_resources.cpp"
  "CMakeFiles/qv_user_resources_1.dir/.rcc/qrc_quorvane_resources.cpp.o"
  "CMakeFiles/qv_user_resources_1.dir/.rcc/qrc_quorvane_resources.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_user_resources_1.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
