# Empty custom commands generated dependencies file for qv_icon.
# This may be replaced when dependencies are built.
