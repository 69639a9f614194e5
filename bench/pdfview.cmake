# A text page of a PDF shown in the image window against pdftoppm drawing it.
add_executable(bench_pdfview ${CMAKE_CURRENT_LIST_DIR}/bench_pdfview.cpp)
target_link_libraries(bench_pdfview PRIVATE filomat_widgets)
