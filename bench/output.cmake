# Rewriting a 50-page G4 TIFF through Renumber/Delete Pages against a bare raw strip
# copy, and printing a 300-dpi A4 page to PDF against rendering it into an image of the
# printer's size.
add_executable(bench_output ${CMAKE_CURRENT_LIST_DIR}/bench_output.cpp)
target_link_libraries(bench_output PRIVATE filomat_app)
target_compile_definitions(bench_output PRIVATE FILOMAT_TESTDATA="${FILOMAT_TESTDATA}")
