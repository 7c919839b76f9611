# Empty compiler generated dependencies file for qt_rcfile_test.
# This may be replaced when dependencies are built.
