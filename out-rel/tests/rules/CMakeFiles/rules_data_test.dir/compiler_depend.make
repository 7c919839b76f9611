# Empty compiler generated dependencies file for rules_data_test.
# This may be replaced when dependencies are built.
