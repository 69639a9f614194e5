# The Scan dialog runs the scanning tool as a child process (built first).
list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scanform.cpp)
cmake_language(DEFER DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} CALL add_dependencies test_imaging filomat-image)
