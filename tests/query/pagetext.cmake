# Search Lite on the pages' text (the archive's full-text index).
list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pagetextsearch.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_pagewordmatch.cpp)
