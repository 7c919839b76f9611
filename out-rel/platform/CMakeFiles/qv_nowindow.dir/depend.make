# Empty dependencies file for qv_nowindow.
# This may be replaced when dependencies are built.
