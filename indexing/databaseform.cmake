target_sources(filomat_indexing PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/databaseform.h ${CMAKE_CURRENT_LIST_DIR}/databaseform.cpp)
