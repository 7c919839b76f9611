# Empty compiler generated dependencies file for qv_rules_link_check.
# This may be replaced when dependencies are built.
