# Empty dependencies file for qv_process_link_check.
# This may be replaced when dependencies are built.
