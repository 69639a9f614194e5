list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_databaseform.cpp)
list(APPEND TEST_LIBS filomat_indexing filomat_imaging)
