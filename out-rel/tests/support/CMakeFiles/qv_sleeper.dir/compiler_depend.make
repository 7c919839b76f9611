# Empty compiler generated dependencies file for qv_sleeper.
# This may be replaced when dependencies are built.
