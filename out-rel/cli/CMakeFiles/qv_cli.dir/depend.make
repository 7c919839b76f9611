# Empty dependencies file for qv_cli.
# This may be replaced when dependencies are built.
