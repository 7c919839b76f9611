# Empty dependencies file for rules_binfile_test.
# This may be replaced when dependencies are built.
