# Delete on a selection of result rows in a shown grid of 100,000 rows, against a bare
# Qt table view removing the same rows from a plain model.
add_executable(bench_griddelete ${CMAKE_CURRENT_LIST_DIR}/bench_griddelete.cpp)
target_link_libraries(bench_griddelete PRIVATE filomat_widgets)
