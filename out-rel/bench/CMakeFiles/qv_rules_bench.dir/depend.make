# Empty dependencies file for qv_rules_bench.
# This may be replaced when dependencies are built.
