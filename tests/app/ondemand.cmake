list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ondemand.cpp)
list(APPEND TEST_LIBS filomat_app)
