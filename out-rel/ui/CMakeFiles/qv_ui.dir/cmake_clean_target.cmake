file(REMOVE_RECURSE
  "libqv_ui.a"
)
