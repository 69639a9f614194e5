# Importing Jet files and CSV into archives, exporting CSV; the command-line tool too.
list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_jetimport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_jetsources.cpp ${CMAKE_CURRENT_LIST_DIR}/jetpatch.h)
list(APPEND TEST_LIBS filomat_archive)
