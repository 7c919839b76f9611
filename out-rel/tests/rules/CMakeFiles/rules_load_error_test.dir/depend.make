# Empty dependencies file for rules_load_error_test.
# This may be replaced when dependencies are built.
