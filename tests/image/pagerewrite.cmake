list(APPEND TEST_SOURCES ${PROJECT_SOURCE_DIR}/tests/filefaults.h
  ${CMAKE_CURRENT_LIST_DIR}/tst_pagerewrite.cpp)
list(APPEND TEST_LIBS filomat_image)
list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scaletogrey.cpp)
