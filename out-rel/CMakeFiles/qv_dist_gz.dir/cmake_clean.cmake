file(REMOVE_RECURSE
  "CMakeFiles/qv_dist_gz"
  "dist/changelog.gz"
  "dist/quorvane.1.gz"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/qv_dist_gz.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
