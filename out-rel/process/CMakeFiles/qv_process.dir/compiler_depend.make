# Empty compiler generated dependencies file for qv_process.
# This may be replaced when dependencies are built.
