file(REMOVE_RECURSE
  "libqv_util.a"
)
