# The entry window on a 100,000-record archive against the bare SQLite work behind it.
add_executable(bench_editform ${CMAKE_CURRENT_LIST_DIR}/bench_editform.cpp)
target_link_libraries(bench_editform PRIVATE filomat_indexing filomat_imaging)
target_compile_definitions(bench_editform PRIVATE FILOMAT_TESTDATA="${FILOMAT_TESTDATA}")
