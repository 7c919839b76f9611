# Empty dependencies file for qv_ui_probe.
# This may be replaced when dependencies are built.
