# Empty dependencies file for qv_kernel_link_check.
# This may be replaced when dependencies are built.
