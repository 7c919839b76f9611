# Empty dependencies file for util_cpulist_test.
# This may be replaced when dependencies are built.
