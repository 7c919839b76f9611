# Empty dependencies file for qv_ui_dialog_test.
# This may be replaced when dependencies are built.
