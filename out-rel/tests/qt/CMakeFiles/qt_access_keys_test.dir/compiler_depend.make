# Empty compiler generated dependencies file for qt_access_keys_test.
# This may be replaced when dependencies are built.
