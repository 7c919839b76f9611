# Empty custom commands generated dependencies file for qv_bench_look.
# This may be replaced when dependencies are built.
