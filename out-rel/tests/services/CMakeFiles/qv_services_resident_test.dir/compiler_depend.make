# Empty compiler generated dependencies file for qv_services_resident_test.
# This may be replaced when dependencies are built.
