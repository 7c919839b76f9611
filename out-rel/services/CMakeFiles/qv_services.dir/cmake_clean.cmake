file(REMOVE_RECURSE
  "CMakeFiles/qv_services.dir/autostart.cpp.o"
  "CMakeFiles/qv_services.dir/autostart.cpp.o.d"
  "CMakeFiles/qv_services.dir/errors.cpp.o"
  "CMakeFiles/qv_services.dir/errors.cpp.o.d"
  "CMakeFiles/qv_services.dir/folder.cpp.o"
  "CMakeFiles/qv_services.dir/folder.cpp.o.d"
  "CMakeFiles/qv_services.dir/instance.cpp.o"
  "CMakeFiles/qv_services.dir/instance.cpp.o.d"
  "CMakeFiles/qv_services.dir/paths.cpp.o"
  "CMakeFiles/qv_services.dir/paths.cpp.o.d"
  "CMakeFiles/qv_services.dir/resident.cpp.o"
  "CMakeFiles/qv_services.dir/resident.cpp.o.d"
  "CMakeFiles/qv_services.dir/rule_change.cpp.o"
  "CMakeFiles/qv_services.dir/rule_change.cpp.o.d"
  "CMakeFiles/qv_services.dir/rules_file.cpp.o"
  "CMakeFiles/qv_services.dir/rules_file.cpp.o.d"
  "libqv_services.a"
  "libqv_services.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_services.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
