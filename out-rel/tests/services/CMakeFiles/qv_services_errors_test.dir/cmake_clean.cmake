file(REMOVE_RECURSE
  "CMakeFiles/qv_services_errors_test.dir/errors_test.cpp.o"
  "CMakeFiles/qv_services_errors_test.dir/errors_test.cpp.o.d"
  "qv_services_errors_test"
  "qv_services_errors_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_services_errors_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
