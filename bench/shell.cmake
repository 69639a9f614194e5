# Start-up to the first painted frame of the main window as a whole process, against a
# bare Qt main window (barewindow) as a whole process, and LoadSettings on a 200-key
# settings file against parsing that file's keys.
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/startup.cpp)
target_link_libraries(bench_startup PRIVATE filomat_app)
# Linked as the program is, so that its child starts as the program does.
target_link_options(bench_startup PRIVATE LINKER:--as-needed)
add_dependencies(bench_startup barewindow filomat-archive)
# Named apart from the benchmarks, which bench/run starts by their bench_ prefix.
add_executable(barewindow ${CMAKE_CURRENT_LIST_DIR}/barewindow.cpp)
target_link_libraries(barewindow PRIVATE Qt6::Widgets)
target_link_options(barewindow PRIVATE LINKER:--as-needed)
