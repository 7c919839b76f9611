# Empty compiler generated dependencies file for qv_pin_probe.
# This may be replaced when dependencies are built.
