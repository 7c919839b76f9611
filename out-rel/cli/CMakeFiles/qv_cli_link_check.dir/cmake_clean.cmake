file(REMOVE_RECURSE
  "CMakeFiles/qv_cli_link_check.dir/__/cmake/link_check.cpp.o"
  "CMakeFiles/qv_cli_link_check.dir/__/cmake/link_check.cpp.o.d"
  "qv_cli_link_check"
  "qv_cli_link_check.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_cli_link_check.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
