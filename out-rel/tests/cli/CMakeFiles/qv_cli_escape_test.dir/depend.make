# Empty dependencies file for qv_cli_escape_test.
# This may be replaced when dependencies are built.
