list(APPEND TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/litesearch_fixture.h
  ${CMAKE_CURRENT_LIST_DIR}/tst_litesearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_runquery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_querynavigation.cpp)
list(APPEND TEST_LIBS filomat_query filomat_imaging)
