# Enforcement pass and apply walk over a thousand live processes, beside the
# floor of a bare /proc walk. Run: bench/qv_process_bench in the build folder.
add_executable(qv_process_bench ${CMAKE_CURRENT_SOURCE_DIR}/process_bench.cpp)
target_link_libraries(qv_process_bench PRIVATE qv_process qv_testsupport benchmark::benchmark)
