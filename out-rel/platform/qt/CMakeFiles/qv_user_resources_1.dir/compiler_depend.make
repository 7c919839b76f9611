# Empty compiler generated dependencies file for qv_user_resources_1.
# This may be replaced when dependencies are built.
