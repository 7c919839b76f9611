# Empty dependencies file for qv_ui.
# This may be replaced when dependencies are built.
