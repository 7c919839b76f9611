# Empty dependencies file for platform_memory_test.
# This may be replaced when dependencies are built.
