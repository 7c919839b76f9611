# Empty compiler generated dependencies file for qv_ui_rules_window_test.
# This may be replaced when dependencies are built.
