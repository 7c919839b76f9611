# Empty dependencies file for rules_find_test.
# This may be replaced when dependencies are built.
