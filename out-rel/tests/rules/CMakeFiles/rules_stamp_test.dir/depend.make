# Empty dependencies file for rules_stamp_test.
# This may be replaced when dependencies are built.
