list(APPEND TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tst_autotextarchive.cpp
  ${PROJECT_SOURCE_DIR}/tools/autotextarchive.cpp)
list(APPEND TEST_LIBS filomat_archive)
