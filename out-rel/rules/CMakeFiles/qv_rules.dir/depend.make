# Empty dependencies file for qv_rules.
# This may be replaced when dependencies are built.
