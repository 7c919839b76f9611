# Empty compiler generated dependencies file for qv_kernel.
# This may be replaced when dependencies are built.
