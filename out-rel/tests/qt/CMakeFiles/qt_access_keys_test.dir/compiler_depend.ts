# CMAKE generated file: DO NOT EDIT!
# Timestamp file for compiler generated dependencies management for qt_access_keys_test.
