# Empty dependencies file for platform_layer_test.
# This may be replaced when dependencies are built.
