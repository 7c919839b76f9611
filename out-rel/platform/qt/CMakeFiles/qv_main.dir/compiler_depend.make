# Empty compiler generated dependencies file for qv_main.
# This may be replaced when dependencies are built.
