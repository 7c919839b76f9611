# Empty dependencies file for qv_vm_target.
# This may be replaced when dependencies are built.
