# Empty compiler generated dependencies file for qv_process_bench.
# This may be replaced when dependencies are built.
