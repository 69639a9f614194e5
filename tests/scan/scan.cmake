list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_blankpage.cpp)
list(APPEND TEST_LIBS filomat_scan)
