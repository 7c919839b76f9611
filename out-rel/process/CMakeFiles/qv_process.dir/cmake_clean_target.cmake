file(REMOVE_RECURSE
  "libqv_process.a"
)
