# Empty dependencies file for platform_modules_test.
# This may be replaced when dependencies are built.
