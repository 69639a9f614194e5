# The Search Lite window on a 100,000-record archive: the search and fill of the result
# grid and the stepping through its images, against the bare work behind them.
add_executable(bench_query ${CMAKE_CURRENT_LIST_DIR}/bench_query.cpp)
target_link_libraries(bench_query PRIVATE filomat_query filomat_imaging)
