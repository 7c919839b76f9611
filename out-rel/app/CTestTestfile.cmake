# CMake generated Testfile for 
# Source directory: /work/scratch/wide-sets/app
# Build directory: /work/scratch/wide-sets/out-rel/app
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
