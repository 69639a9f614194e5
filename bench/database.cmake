# The engine and the binder on a 100,000-record archive, against the bare SQLite C API.
add_executable(bench_database ${CMAKE_CURRENT_LIST_DIR}/bench_database.cpp)
target_link_libraries(bench_database PRIVATE filomat_widgets)
