# Empty compiler generated dependencies file for qv_ui_rule_change_test.
# This may be replaced when dependencies are built.
