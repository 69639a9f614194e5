list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_codecs.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_codecwrite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_corpus.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_codeclimits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_tiffdepths.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_drawn.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_damaged.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_tiffsamples.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codecfixtures.h ${CMAKE_CURRENT_LIST_DIR}/memorycap.h
  ${CMAKE_CURRENT_LIST_DIR}/reference/reference.qrc)
list(APPEND TEST_LIBS filomat_image PkgConfig::GRAPHICSMAGICK) # GraphicsMagick as a reference decoder

# The reference decodes of the shared corpus (reference/corpus.tsv), made by decoders
# that are not ours; run by hand when the corpus changes.
add_executable(make_reference ${CMAKE_CURRENT_LIST_DIR}/makereference.cpp)
target_include_directories(make_reference PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(make_reference PRIVATE Qt6::Gui TIFF::TIFF PkgConfig::GRAPHICSMAGICK)
