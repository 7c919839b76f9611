# Empty compiler generated dependencies file for qv_cli_metrics_test.
# This may be replaced when dependencies are built.
