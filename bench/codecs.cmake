# Page access and append costs of the codecs, against libtiff baselines.
add_executable(bench_codecs ${CMAKE_CURRENT_LIST_DIR}/codecs/bench_codecs.cpp)
target_link_libraries(bench_codecs PRIVATE filomat_platform)
target_compile_definitions(bench_codecs PRIVATE
  FILOMAT_BENCH_PAGE="${FILOMAT_TESTDATA}/tiff/G4.TIF")
