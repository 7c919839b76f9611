# Empty dependencies file for qv_icon_png.
# This may be replaced when dependencies are built.
