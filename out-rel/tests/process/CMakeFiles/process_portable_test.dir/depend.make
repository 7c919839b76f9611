# Empty dependencies file for process_portable_test.
# This may be replaced when dependencies are built.
