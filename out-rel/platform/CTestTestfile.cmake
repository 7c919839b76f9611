# CMake generated Testfile for 
# Source directory: /work/scratch/wide-sets/platform
# Build directory: /work/scratch/wide-sets/out-rel/platform
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
subdirs("qt")
