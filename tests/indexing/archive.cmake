list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_editform_archive.cpp)
list(APPEND TEST_LIBS filomat_indexing)
