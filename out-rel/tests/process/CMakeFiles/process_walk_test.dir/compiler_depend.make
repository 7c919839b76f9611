# Empty compiler generated dependencies file for process_walk_test.
# This may be replaced when dependencies are built.
