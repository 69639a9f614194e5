list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_captions.cpp)
list(APPEND TEST_LIBS filomat_indexing filomat_imaging)
