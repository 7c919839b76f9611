# Empty compiler generated dependencies file for qt_poster.
# This may be replaced when dependencies are built.
