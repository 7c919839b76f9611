# Empty custom commands generated dependencies file for qv_bench_instant.
# This may be replaced when dependencies are built.
