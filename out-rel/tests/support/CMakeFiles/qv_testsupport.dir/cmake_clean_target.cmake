file(REMOVE_RECURSE
  "libqv_testsupport.a"
)
