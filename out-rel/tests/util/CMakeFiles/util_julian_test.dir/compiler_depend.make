# Empty compiler generated dependencies file for util_julian_test.
# This may be replaced when dependencies are built.
