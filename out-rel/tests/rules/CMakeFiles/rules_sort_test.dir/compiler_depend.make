# Empty compiler generated dependencies file for rules_sort_test.
# This may be replaced when dependencies are built.
