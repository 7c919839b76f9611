# Enforcement pass and apply walk over a thousand live processes, beside the
# floor of a bare /proc walk, and a pass with the metrics file beside one
# without. Run: bench/qv_process_bench in the build folder.
add_executable(qv_process_bench ${CMAKE_CURRENT_SOURCE_DIR}/process_bench.cpp)
target_link_libraries(qv_process_bench PRIVATE qv_process qv_cli qv_testsupport benchmark::benchmark)
# The same passes over 1 000, 5 000 and 20 000 processes and 1 000 of 50
# threads; as root it raises pid_max for the run. Run: cmake --build . --target
# qv_bench_pass_scale (QV_SCALE_SIZES="16000x1 17500x1" for other sizes)
add_custom_target(qv_bench_pass_scale
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/pass_scale.sh $<TARGET_FILE:qv_process_bench>
  DEPENDS qv_process_bench
  USES_TERMINAL)
# New instances: time from exec to pinned, by the kernel's events (root) and
# by the look (uid 65534), and the share of a make -j of short jobs pinned
# before they end. Run: cmake --build . --target qv_bench_instant (as root)
add_executable(qv_pin_probe ${CMAKE_CURRENT_SOURCE_DIR}/pin_probe.cpp)
# Static, so that its load before main, in every time it gives, is short.
target_link_libraries(qv_pin_probe PRIVATE -static)
if(QV_UI)
  add_custom_target(qv_bench_instant
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/instant_bench.sh $<TARGET_FILE:quorvane> $<TARGET_FILE:qv_pin_probe>
    DEPENDS quorvane qv_pin_probe
    USES_TERMINAL)
endif()
# Exec to pinned by the kernel's events beside the floor (qv_exec_reference:
# hears them and pins, nothing else) and by a user's look, while another
# process starts 0, 750 and 5 000 programs a second; short jobs' share
# pinned; each copy's processor cost beside the machine's starts heard.
# Run: cmake --build . --target qv_bench_exec (as root; QV_RUNS=3)
add_executable(qv_exec_reference ${CMAKE_CURRENT_SOURCE_DIR}/exec_reference.cpp)
add_executable(qv_exec_load ${CMAKE_CURRENT_SOURCE_DIR}/exec_load.cpp)
target_link_libraries(qv_exec_load PRIVATE -static)
if(QV_UI)
  add_custom_target(qv_bench_exec
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/exec_bench.sh $<TARGET_FILE:quorvane> $<TARGET_FILE:qv_pin_probe>
            $<TARGET_FILE:qv_exec_reference> $<TARGET_FILE:qv_exec_load>
    DEPENDS quorvane qv_pin_probe qv_exec_reference qv_exec_load
    USES_TERMINAL)
endif()
# One read of this machine's processor map, as each command, tooltip and
# right press makes. Run: bench/qv_topology_bench in the build folder.
add_executable(qv_topology_bench ${CMAKE_CURRENT_SOURCE_DIR}/topology_bench.cpp)
target_link_libraries(qv_topology_bench PRIVATE qv_process benchmark::benchmark)
# A user's look (uid 65534) every 1000, 250 and 100 ms beside the program's
# own pace: short jobs pinned, and each copy's processor cost, at 0 and 750
# starts a second. Run: cmake --build . --target qv_bench_look (as root; QV_RUNS=3)
if(QV_UI)
  add_custom_target(qv_bench_look
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/look_bench.sh $<TARGET_FILE:quorvane> $<TARGET_FILE:qv_pin_probe>
            $<TARGET_FILE:qv_exec_load> $<TARGET_FILE:qv_exec_reference>
    DEPENDS quorvane qv_pin_probe qv_exec_load qv_exec_reference
    USES_TERMINAL)
endif()
# A pass's affinity work over 100 ruled processes of 8 threads: a rule of
# processors 0 to 31 through masks and through processor sets beside one that
# names processors above 63, held and moved. Run: bench/qv_affinity_wide_bench
add_executable(qv_affinity_wide_bench ${CMAKE_CURRENT_SOURCE_DIR}/affinity_wide_bench.cpp)
target_link_libraries(qv_affinity_wide_bench PRIVATE qv_process qv_testsupport benchmark::benchmark)
