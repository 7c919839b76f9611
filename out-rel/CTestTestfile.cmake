# CMake generated Testfile for 
# Source directory: /work/scratch/wide-sets
# Build directory: /work/scratch/wide-sets/out-rel
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
subdirs("platform")
subdirs("util")
subdirs("rules")
subdirs("process")
subdirs("services")
subdirs("cli")
subdirs("ui")
subdirs("app")
subdirs("tests")
subdirs("bench")
