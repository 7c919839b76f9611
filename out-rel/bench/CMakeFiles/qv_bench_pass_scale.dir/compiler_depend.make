# Empty custom commands generated dependencies file for qv_bench_pass_scale.
# This may be replaced when dependencies are built.
