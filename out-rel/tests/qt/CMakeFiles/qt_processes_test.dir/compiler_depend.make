# Empty compiler generated dependencies file for qt_processes_test.
# This may be replaced when dependencies are built.
