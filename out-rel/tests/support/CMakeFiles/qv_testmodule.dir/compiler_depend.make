# Empty compiler generated dependencies file for qv_testmodule.
# This may be replaced when dependencies are built.
