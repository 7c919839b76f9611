# Empty dependencies file for qv_services.
# This may be replaced when dependencies are built.
