
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/scratch/wide-sets/platform/linux_kernel/console.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/console.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/console.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/credentials.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/credentials.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/credentials.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/errors.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/errors.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/errors.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/exe_name.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/exe_name.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/exe_name.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/files.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/files.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/files.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/find.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/find.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/find.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/groups.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/groups.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/groups.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/handles.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/handles.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/handles.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/heap.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/heap.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/heap.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/kernel32.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/kernel32.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/kernel32.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/kernel_threads.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/kernel_threads.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/kernel_threads.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/memory.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/memory.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/memory.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/messages.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/messages.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/messages.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/modules.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/modules.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/modules.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/mutex.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/mutex.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/mutex.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/new_ids.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/new_ids.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/new_ids.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/paths.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/paths.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/paths.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/proc_files.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/proc_files.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/proc_files.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/proc_text.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/proc_text.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/proc_text.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/process.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/process.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/process.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/process_object.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/process_object.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/process_object.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/processors.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/processors.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/processors.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/program_starts.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/program_starts.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/program_starts.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/psapi.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/psapi.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/psapi.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/registry.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/registry.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/registry.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/rights.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/rights.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/rights.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/runtime.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/runtime.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/runtime.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/start.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/start.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/start.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/system.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/system.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/system.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/text.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/text.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/text.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/thread_cache.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/thread_cache.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/thread_cache.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/threads.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/threads.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/threads.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/toolhelp.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/toolhelp.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/toolhelp.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/topology.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/topology.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/topology.cpp.o.d"
  "/work/scratch/wide-sets/platform/linux_kernel/virtual.cpp" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/virtual.cpp.o" "gcc" "platform/CMakeFiles/qv_kernel.dir/linux_kernel/virtual.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
