# Empty compiler generated dependencies file for qv_user.
# This may be replaced when dependencies are built.
