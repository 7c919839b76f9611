# Empty dependencies file for qt_dialog_test.
# This may be replaced when dependencies are built.
