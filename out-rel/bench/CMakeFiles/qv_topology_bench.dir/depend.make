# Empty dependencies file for qv_topology_bench.
# This may be replaced when dependencies are built.
