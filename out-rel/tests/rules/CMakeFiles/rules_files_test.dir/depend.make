# Empty dependencies file for rules_files_test.
# This may be replaced when dependencies are built.
