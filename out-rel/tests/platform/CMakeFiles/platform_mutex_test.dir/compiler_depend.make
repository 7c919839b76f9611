# Empty compiler generated dependencies file for platform_mutex_test.
# This may be replaced when dependencies are built.
