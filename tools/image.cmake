# filomat-image: information about image files and conversion between formats,
# through the same image document as the program's windows, no Qt Widgets (TIFF to
# TIFF through the page rewriting).
add_executable(filomat-image ${CMAKE_CURRENT_LIST_DIR}/filomat-image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/convertpdf.h ${CMAKE_CURRENT_LIST_DIR}/convertpdf.cpp)
# convert --ocr writes through the searchable PDF (the OCR workers, the archive's reader).
target_link_libraries(filomat-image PRIVATE filomat_image filomat_archive filomat_searchable)
# `filomat-image scan` is the program filomat-scan, started in its place: only it loads
# libsane and zxing.
add_executable(filomat-scan ${CMAKE_CURRENT_LIST_DIR}/filomat_scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scancommand.h ${CMAKE_CURRENT_LIST_DIR}/scancommand.cpp)
target_link_libraries(filomat-scan PRIVATE filomat_scan filomat_image)
target_link_options(filomat-scan PRIVATE LINKER:--as-needed)
add_dependencies(filomat-image filomat-scan)
# Loaded only what it calls: a TIFF-to-TIFF convert starts without Qt Gui's own needs.
target_link_options(filomat-image PRIVATE LINKER:--as-needed)

# GraphicsMagick runs in the helper filomat-magick only, libsane and zxing in filomat-scan
# only, and libpq is loaded when a server archive is first opened: the programs do not
# load them at start.
add_test(NAME programs_load_no_graphicsmagick
         COMMAND sh -c "ldd \"$1\" \"$2\"" ldd $<TARGET_FILE:filomat> $<TARGET_FILE:filomat-image>)
set_tests_properties(programs_load_no_graphicsmagick PROPERTIES
  PASS_REGULAR_EXPRESSION "libQt6Core" FAIL_REGULAR_EXPRESSION "GraphicsMagick|libsane|libZXing|libpq")

# The tool's output as scripts read it, on the shared fixtures.
set(_fixtures "${PROJECT_SOURCE_DIR}/../shared/testdata")
if(NOT EXISTS "${_fixtures}/tiff/multipage.tif")
  message(STATUS "fixtures not found at ${_fixtures}: 5 filomat-image cases skipped")
  return()
endif()
add_test(NAME filomat_image_info
         COMMAND filomat-image info "${_fixtures}/tiff/multipage.tif")
set_tests_properties(filomat_image_info PROPERTIES PASS_REGULAR_EXPRESSION
  "^TIFF, 3 pages\npage 1: 184 x 808, 1 bit, 2 colours, 150 x 150 dpi\npage 2: 149 x 140, 4 bit, 16 colours, 96 x 96 dpi\npage 3: 128 x 128, 8 bit, 256 colours, 300 x 300 dpi\n$")
add_test(NAME filomat_image_missing COMMAND filomat-image info "${_fixtures}/no-such-file.tif")
set_tests_properties(filomat_image_missing PROPERTIES WILL_FAIL TRUE)
add_test(NAME filomat_image_convert
         COMMAND filomat-image convert "${_fixtures}/tiff/multipage.tif"
                 "${CMAKE_CURRENT_BINARY_DIR}/reordered.dcx" --pages 3,1,2)
set_tests_properties(filomat_image_convert PROPERTIES FIXTURES_SETUP filomat_image_reordered)
add_test(NAME filomat_image_converted
         COMMAND filomat-image info "${CMAKE_CURRENT_BINARY_DIR}/reordered.dcx")
set_tests_properties(filomat_image_converted PROPERTIES FIXTURES_REQUIRED filomat_image_reordered
  PASS_REGULAR_EXPRESSION "^DCX, 3 pages\npage 1: 128 x 128, 8 bit, 256 colours, 300 x 300 dpi\npage 2: 184 x 808, 1 bit, 2 colours, 150 x 150 dpi\npage 3: 149 x 140, 4 bit")
add_test(NAME filomat_image_bad_page
         COMMAND filomat-image convert "${_fixtures}/tiff/multipage.tif"
                 "${CMAKE_CURRENT_BINARY_DIR}/never.tif" --pages 4)
set_tests_properties(filomat_image_bad_page PROPERTIES WILL_FAIL TRUE)
# A failure names the file asked for, never the hidden temporary file it is built in.
add_test(NAME filomat_image_names_target
         COMMAND filomat-image convert "${_fixtures}/tiff/multipage.tif"
                 "${CMAKE_CURRENT_BINARY_DIR}/never.wmf" --pages 1)
set_tests_properties(filomat_image_names_target PROPERTIES
  PASS_REGULAR_EXPRESSION "Cannot write image file: [^\n]*/never\\.wmf "
  FAIL_REGULAR_EXPRESSION "\\.filomat-image-")
