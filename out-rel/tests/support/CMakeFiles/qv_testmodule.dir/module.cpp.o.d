tests/support/CMakeFiles/qv_testmodule.dir/module.cpp.o: \
 /work/scratch/wide-sets/tests/support/module.cpp \
 /usr/include/stdc-predef.h
