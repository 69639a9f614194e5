target_sources(filomat_indexing PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/numbering.h
  ${CMAKE_CURRENT_LIST_DIR}/numbering.cpp
)
