# The grid control of the result and page lists.
target_sources(filomat_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/grid.h ${CMAKE_CURRENT_LIST_DIR}/grid.cpp
)
