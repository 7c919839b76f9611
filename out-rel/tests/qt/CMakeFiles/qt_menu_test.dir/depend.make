# Empty dependencies file for qt_menu_test.
# This may be replaced when dependencies are built.
