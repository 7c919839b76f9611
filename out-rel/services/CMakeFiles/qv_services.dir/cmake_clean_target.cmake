file(REMOVE_RECURSE
  "libqv_services.a"
)
