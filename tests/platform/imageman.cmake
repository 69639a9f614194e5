list(APPEND TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tst_scaletogrey.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_imageman.cpp)
list(APPEND TEST_LIBS filomat_platform)
