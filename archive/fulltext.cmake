# The full-text index of the filed pages (the engine's interface and its SQLite tables).
target_sources(filomat_archive PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/fulltext.h ${CMAKE_CURRENT_LIST_DIR}/fulltext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fulltextquery.h ${CMAKE_CURRENT_LIST_DIR}/fulltextquery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fulltextreader.h ${CMAKE_CURRENT_LIST_DIR}/fulltextreader.cpp
)
