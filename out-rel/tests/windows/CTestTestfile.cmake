# CMake generated Testfile for 
# Source directory: /work/scratch/wide-sets/tests/windows
# Build directory: /work/scratch/wide-sets/out-rel/tests/windows
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
