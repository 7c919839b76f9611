# Empty compiler generated dependencies file for qt_wayland_test.
# This may be replaced when dependencies are built.
