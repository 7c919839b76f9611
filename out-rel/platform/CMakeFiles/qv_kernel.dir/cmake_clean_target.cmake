file(REMOVE_RECURSE
  "libqv_kernel.a"
)
