# Empty compiler generated dependencies file for qv_util.
# This may be replaced when dependencies are built.
