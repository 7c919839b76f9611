# Empty compiler generated dependencies file for qv_ui_other_user_test.
# This may be replaced when dependencies are built.
