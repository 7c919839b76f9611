file(REMOVE_RECURSE
  "libqv_cli.a"
)
