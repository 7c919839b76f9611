# Empty dependencies file for qv_services_errors_test.
# This may be replaced when dependencies are built.
