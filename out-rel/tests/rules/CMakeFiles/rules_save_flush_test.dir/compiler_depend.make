# Empty compiler generated dependencies file for rules_save_flush_test.
# This may be replaced when dependencies are built.
