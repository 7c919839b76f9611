# CMake generated Testfile for 
# Source directory: /work/scratch/wide-sets/tests/docs
# Build directory: /work/scratch/wide-sets/out-rel/tests/docs
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[qv_docs_links]=] "/root/.pyenv/shims/python3" "/work/scratch/wide-sets/tests/docs/check_docs.py" "links" "/work/scratch/wide-sets")
set_tests_properties([=[qv_docs_links]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/docs/CMakeLists.txt;6;add_test;/work/scratch/wide-sets/tests/docs/CMakeLists.txt;0;")
add_test([=[qv_docs_options]=] "/root/.pyenv/shims/python3" "/work/scratch/wide-sets/tests/docs/check_docs.py" "options" "/work/scratch/wide-sets")
set_tests_properties([=[qv_docs_options]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/scratch/wide-sets/tests/docs/CMakeLists.txt;6;add_test;/work/scratch/wide-sets/tests/docs/CMakeLists.txt;0;")
