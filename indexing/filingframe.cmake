target_sources(filomat_indexing PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/filingframe.h ${CMAKE_CURRENT_LIST_DIR}/filingframe.cpp)
