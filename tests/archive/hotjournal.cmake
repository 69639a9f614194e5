# Archives left with the journal of an interrupted save, opened for reading.
list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hotjournal.cpp)
