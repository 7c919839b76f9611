# Empty compiler generated dependencies file for qv_ui_styles_test.
# This may be replaced when dependencies are built.
