# CMake generated Testfile for 
# Source directory: /work/scratch/wide-sets/tests
# Build directory: /work/scratch/wide-sets/out-rel/tests
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
subdirs("support")
subdirs("platform")
subdirs("util")
subdirs("rules")
subdirs("process")
subdirs("qt")
subdirs("services")
subdirs("cli")
subdirs("ui")
subdirs("e2e")
subdirs("windows")
subdirs("vm")
subdirs("docs")
