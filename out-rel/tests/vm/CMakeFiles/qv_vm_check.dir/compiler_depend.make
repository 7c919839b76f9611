# Empty compiler generated dependencies file for qv_vm_check.
# This may be replaced when dependencies are built.
