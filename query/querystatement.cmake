# The statement builder of the Search Lite window.
target_sources(filomat_query PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/querystatement.h ${CMAKE_CURRENT_LIST_DIR}/querystatement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shownnumber.h ${CMAKE_CURRENT_LIST_DIR}/shownnumber.cpp
)
