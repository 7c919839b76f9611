# Empty custom commands generated dependencies file for qv_dist_gz.
# This may be replaced when dependencies are built.
