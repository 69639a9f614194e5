# The grid control of the result and page lists.
target_sources(filomat_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/grid.h ${CMAKE_CURRENT_LIST_DIR}/grid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gridcells.h ${CMAKE_CURRENT_LIST_DIR}/gridcells.cpp
)
