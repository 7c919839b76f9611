# The resident program: idle memory beside a bare Qt Widgets program, time to
# the tray icon, idle CPU time among many processes. Run: cmake --build . --target qv_bench_ui
if(QV_UI)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(qv_bench_bare_dialog ${CMAKE_CURRENT_LIST_DIR}/bare_dialog.cpp)
  target_link_libraries(qv_bench_bare_dialog PRIVATE Qt6::Widgets)
  add_custom_target(qv_bench_ui
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/ui_bench.sh $<TARGET_FILE:quorvane>
            $<TARGET_FILE:qv_bench_bare_dialog>
    DEPENDS quorvane qv_bench_bare_dialog
    USES_TERMINAL)
endif()
