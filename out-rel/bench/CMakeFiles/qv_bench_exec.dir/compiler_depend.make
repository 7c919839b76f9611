# Empty custom commands generated dependencies file for qv_bench_exec.
# This may be replaced when dependencies are built.
