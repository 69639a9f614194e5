# Save As into a searchable PDF: the OCR worker (and filomat-image, killed while it
# writes one) built first.
list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_saveassearchable.cpp)
cmake_language(DEFER DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} CALL add_dependencies test_output filomat-ocr-worker filomat-image)
