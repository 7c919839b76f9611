# CMake generated Testfile for 
# Source directory: /work/scratch/wide-sets/tests/vm
# Build directory: /work/scratch/wide-sets/out-rel/tests/vm
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[qv_vm_processors]=] "bash" "/work/scratch/wide-sets/tests/vm/run.sh" "/work/scratch/wide-sets/out-rel/tests/vm/qv_vm_check" "/work/scratch/wide-sets/out-rel/tests/vm/qv_vm_target" "/work/scratch/wide-sets/out-rel/vm-kernel" "/work/scratch/wide-sets/out-rel/tests/vm/work")
set_tests_properties([=[qv_vm_processors]=] PROPERTIES  ENVIRONMENT "QV_VM_CPUS=40" LABELS "vm" RUN_SERIAL "TRUE" SKIP_RETURN_CODE "77" TIMEOUT "900" _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/vm/CMakeLists.txt;14;add_test;/work/scratch/wide-sets/tests/vm/CMakeLists.txt;0;")
