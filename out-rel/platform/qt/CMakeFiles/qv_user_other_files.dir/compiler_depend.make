# Empty custom commands generated dependencies file for qv_user_other_files.
# This may be replaced when dependencies are built.
