# The full-text index, its match expressions, and reading pages through the OCR worker
# (built beside filomat-archive, which the archive tests already depend on).
list(APPEND TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/textpage.h
  ${CMAKE_CURRENT_LIST_DIR}/tst_fulltext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_fulltextread.cpp
)
