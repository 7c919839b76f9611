# Empty compiler generated dependencies file for qv_services_rules_test.
# This may be replaced when dependencies are built.
