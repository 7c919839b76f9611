# Empty compiler generated dependencies file for qv_testsupport.
# This may be replaced when dependencies are built.
