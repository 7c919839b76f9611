# Empty dependencies file for rules_mydata_posix_test.
# This may be replaced when dependencies are built.
