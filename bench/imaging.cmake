# Stepping through a folder of 10,000 distinct scans and through a 50-page file in an image
# window, against the image component's bare load and page change.
add_executable(bench_imaging ${CMAKE_CURRENT_LIST_DIR}/bench_imaging.cpp)
target_link_libraries(bench_imaging PRIVATE filomat_imaging TIFF::TIFF)
