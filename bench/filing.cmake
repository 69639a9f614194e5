# The whole Update+Commit+Next cycle on an A4 300-dpi bilevel scan filed as G4 TIFF
# into a 100,000-record archive, against the sum of its bare parts.
add_executable(bench_filing ${CMAKE_CURRENT_LIST_DIR}/bench_filing.cpp)
target_link_libraries(bench_filing PRIVATE filomat_app)
target_compile_definitions(bench_filing PRIVATE FILOMAT_TESTDATA="${FILOMAT_TESTDATA}")
