# filomat-archive file, run as a program (several at once) on files and on a server.
list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filescan.cpp
  ${PROJECT_SOURCE_DIR}/tools/filescan.cpp)
list(APPEND TEST_LIBS filomat_indexing)
