# Rewriting a multi-page TIFF or DCX file with some of its pages in a new order.
target_sources(filomat_image PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pagerewrite.h
  ${CMAKE_CURRENT_LIST_DIR}/pagerewrite.cpp
)
# Scaling bilevel pages to grey for display.
target_sources(filomat_image PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/scaletogrey.h
  ${CMAKE_CURRENT_LIST_DIR}/scaletogrey.cpp
)
