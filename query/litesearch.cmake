# The Search Lite window, its search and the result's image navigation.
target_sources(filomat_query PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/litesearch.h ${CMAKE_CURRENT_LIST_DIR}/litesearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/litesearch_menus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runquery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/querydefaults.h ${CMAKE_CURRENT_LIST_DIR}/querydefaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/querynavigation.h ${CMAKE_CURRENT_LIST_DIR}/querynavigation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pagewordmatch.h ${CMAKE_CURRENT_LIST_DIR}/pagewordmatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icons/litesearch.qrc
)
