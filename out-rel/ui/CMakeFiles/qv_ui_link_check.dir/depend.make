# Empty dependencies file for qv_ui_link_check.
# This may be replaced when dependencies are built.
