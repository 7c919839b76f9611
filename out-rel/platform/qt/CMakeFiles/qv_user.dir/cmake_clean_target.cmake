file(REMOVE_RECURSE
  "libqv_user.a"
)
