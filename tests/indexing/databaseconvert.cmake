# Database selection offering to convert a Jet (Access) file into an archive.
list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_databaseconvert.cpp)
list(APPEND TEST_LIBS filomat_indexing)
