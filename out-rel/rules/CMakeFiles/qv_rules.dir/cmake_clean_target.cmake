file(REMOVE_RECURSE
  "libqv_rules.a"
)
