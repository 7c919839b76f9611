# Empty compiler generated dependencies file for qv_bench_bare_dialog.
# This may be replaced when dependencies are built.
