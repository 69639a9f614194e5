# Start-up to the first shown frame, and LoadSettings on a 200-key settings file.
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/startup.cpp)
target_link_libraries(bench_startup PRIVATE filomat_app)
