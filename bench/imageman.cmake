# Opening a 300-dpi G4 page ready to paint at 48 % against the bare libtiff decode.
add_executable(bench_imageman ${CMAKE_CURRENT_LIST_DIR}/bench_imageman.cpp)
target_link_libraries(bench_imageman PRIVATE filomat_widgets)
target_compile_definitions(bench_imageman PRIVATE FILOMAT_TESTDATA="${FILOMAT_TESTDATA}")
