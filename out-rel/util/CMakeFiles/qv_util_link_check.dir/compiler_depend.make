# Empty compiler generated dependencies file for qv_util_link_check.
# This may be replaced when dependencies are built.
