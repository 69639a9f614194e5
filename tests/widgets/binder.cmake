list(APPEND TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tst_datacontrol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_filelists.cpp
)
list(APPEND TEST_LIBS filomat_widgets)
