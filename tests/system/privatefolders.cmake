# Private working folders in the temporary folder, removed once their process is gone.
list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_privatefolders.cpp)
list(APPEND TEST_LIBS filomat_system)
