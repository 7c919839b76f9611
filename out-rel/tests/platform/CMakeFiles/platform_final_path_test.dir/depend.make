# Empty dependencies file for platform_final_path_test.
# This may be replaced when dependencies are built.
