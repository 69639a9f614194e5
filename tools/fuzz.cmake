# libFuzzer target for the PCX, DCX, TGA and GEM IMG parsers and our TIFF decoding (clang only).
if(FILOMAT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "FILOMAT_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  set(codecs ${PROJECT_SOURCE_DIR}/image/codecs)
  add_executable(fuzz_codecs ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_codecs.cpp
    ${codecs}/codecutil.cpp ${codecs}/pcx.cpp ${codecs}/tga.cpp ${codecs}/gemimg.cpp
    ${codecs}/tiffread.cpp ${codecs}/tiffsamples.cpp ${codecs}/tiffhandle.cpp ${codecs}/orient.cpp)
  target_include_directories(fuzz_codecs PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(fuzz_codecs PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
  target_link_options(fuzz_codecs PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_codecs PRIVATE filomat_system Qt6::Gui TIFF::TIFF)
endif()
