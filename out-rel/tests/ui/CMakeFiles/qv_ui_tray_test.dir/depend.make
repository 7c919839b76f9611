# Empty dependencies file for qv_ui_tray_test.
# This may be replaced when dependencies are built.
