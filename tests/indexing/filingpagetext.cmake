# Filing queues the filed pages for the full-text index (the OCR worker built first).
list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filingpagetext.cpp)
cmake_language(DEFER DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} CALL add_dependencies test_indexing filomat-ocr-worker)
