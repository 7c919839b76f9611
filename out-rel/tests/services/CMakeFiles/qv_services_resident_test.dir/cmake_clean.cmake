file(REMOVE_RECURSE
  "CMakeFiles/qv_services_resident_test.dir/resident_test.cpp.o"
  "CMakeFiles/qv_services_resident_test.dir/resident_test.cpp.o.d"
  "qv_services_resident_test"
  "qv_services_resident_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_services_resident_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
