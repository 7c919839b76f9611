# Empty compiler generated dependencies file for qv_exec_reference.
# This may be replaced when dependencies are built.
