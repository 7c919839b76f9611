# Empty compiler generated dependencies file for qv_cli_commands_test.
# This may be replaced when dependencies are built.
