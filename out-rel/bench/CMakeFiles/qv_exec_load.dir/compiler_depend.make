# Empty compiler generated dependencies file for qv_exec_load.
# This may be replaced when dependencies are built.
