# Empty dependencies file for platform_console_test.
# This may be replaced when dependencies are built.
