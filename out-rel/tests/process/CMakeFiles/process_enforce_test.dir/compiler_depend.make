# Empty compiler generated dependencies file for process_enforce_test.
# This may be replaced when dependencies are built.
