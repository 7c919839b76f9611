# Empty dependencies file for platform_wsprintf_test.
# This may be replaced when dependencies are built.
