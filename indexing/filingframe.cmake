target_sources(filomat_indexing PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/filing.h ${CMAKE_CURRENT_LIST_DIR}/filing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filingverify.h ${CMAKE_CURRENT_LIST_DIR}/filingverify.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filingframe.h ${CMAKE_CURRENT_LIST_DIR}/filingframe.cpp)
