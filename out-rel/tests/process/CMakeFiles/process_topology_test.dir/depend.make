# Empty dependencies file for process_topology_test.
# This may be replaced when dependencies are built.
