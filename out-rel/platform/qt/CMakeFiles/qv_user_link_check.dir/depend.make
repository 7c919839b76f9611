# Empty dependencies file for qv_user_link_check.
# This may be replaced when dependencies are built.
