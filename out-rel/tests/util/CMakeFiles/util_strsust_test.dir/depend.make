# Empty dependencies file for util_strsust_test.
# This may be replaced when dependencies are built.
