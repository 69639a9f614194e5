# Rewriting a multi-page TIFF or DCX file with some of its pages in a new order.
target_sources(filomat_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pagerewrite.h
  ${CMAKE_CURRENT_LIST_DIR}/pagerewrite.cpp
)
