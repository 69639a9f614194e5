list(APPEND TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/imagetest.h
  ${CMAKE_CURRENT_LIST_DIR}/tst_imageman.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_imageman_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_imageman_pdf.cpp)
list(APPEND TEST_LIBS filomat_widgets)
