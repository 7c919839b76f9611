# Empty dependencies file for qv_ui_rules_keys_test.
# This may be replaced when dependencies are built.
