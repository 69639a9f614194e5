# The codecs and the image component on generated text pages, against libtiff baselines.
add_executable(bench_codecs ${CMAKE_CURRENT_LIST_DIR}/codecs/bench_codecs.cpp)
target_link_libraries(bench_codecs PRIVATE filomat_image)
