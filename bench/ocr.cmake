# Full-text reading and search: a page read by our worker against the tesseract command,
# N workers against one, two-word searches and the index build over 200,000 pages.
add_executable(bench_ocr ${CMAKE_CURRENT_LIST_DIR}/bench_ocr.cpp)
target_link_libraries(bench_ocr PRIVATE filomat_archive filomat_image Qt6::Gui TIFF::TIFF)
add_dependencies(bench_ocr filomat-ocr-worker)
