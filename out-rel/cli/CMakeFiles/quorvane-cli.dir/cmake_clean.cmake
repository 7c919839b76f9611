file(REMOVE_RECURSE
  "CMakeFiles/quorvane-cli.dir/__/platform/nowindow/main.cpp.o"
  "CMakeFiles/quorvane-cli.dir/__/platform/nowindow/main.cpp.o.d"
  "quorvane-cli"
  "quorvane-cli.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/quorvane-cli.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
