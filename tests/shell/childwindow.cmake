list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_childwindow.cpp)
