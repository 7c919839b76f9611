file(REMOVE_RECURSE
  "CMakeFiles/qv_rules.dir/at_rule.cpp.o"
  "CMakeFiles/qv_rules.dir/at_rule.cpp.o.d"
  "CMakeFiles/qv_rules.dir/binfile.cpp.o"
  "CMakeFiles/qv_rules.dir/binfile.cpp.o.d"
  "CMakeFiles/qv_rules.dir/container.cpp.o"
  "CMakeFiles/qv_rules.dir/container.cpp.o.d"
  "CMakeFiles/qv_rules.dir/data.cpp.o"
  "CMakeFiles/qv_rules.dir/data.cpp.o.d"
  "CMakeFiles/qv_rules.dir/files.cpp.o"
  "CMakeFiles/qv_rules.dir/files.cpp.o.d"
  "CMakeFiles/qv_rules.dir/kept_lines.cpp.o"
  "CMakeFiles/qv_rules.dir/kept_lines.cpp.o.d"
  "CMakeFiles/qv_rules.dir/mydata.cpp.o"
  "CMakeFiles/qv_rules.dir/mydata.cpp.o.d"
  "CMakeFiles/qv_rules.dir/name_index.cpp.o"
  "CMakeFiles/qv_rules.dir/name_index.cpp.o.d"
  "CMakeFiles/qv_rules.dir/rule_line.cpp.o"
  "CMakeFiles/qv_rules.dir/rule_line.cpp.o.d"
  "CMakeFiles/qv_rules.dir/sort.cpp.o"
  "CMakeFiles/qv_rules.dir/sort.cpp.o.d"
  "CMakeFiles/qv_rules.dir/stamp.cpp.o"
  "CMakeFiles/qv_rules.dir/stamp.cpp.o.d"
  "CMakeFiles/qv_rules.dir/whole_file.cpp.o"
  "CMakeFiles/qv_rules.dir/whole_file.cpp.o.d"
  "libqv_rules.a"
  "libqv_rules.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qv_rules.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
