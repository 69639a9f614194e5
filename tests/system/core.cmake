list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_numbers.cpp)
list(APPEND TEST_LIBS filomat_system)
list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_error.cpp)
