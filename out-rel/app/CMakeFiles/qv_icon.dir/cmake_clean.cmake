file(REMOVE_RECURSE
  "CMakeFiles/qv_icon"
  "icons/16x16/quorvane.png"
  "icons/22x22/quorvane.png"
  "icons/24x24/quorvane.png"
  "icons/32x32/quorvane.png"
  "icons/48x48/quorvane.png"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/qv_icon.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
