list(APPEND TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/editform_fixture.h
  ${CMAKE_CURRENT_LIST_DIR}/tst_editlayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_editform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_recordcommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_editform_activation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_editform_longvalues.cpp)
list(APPEND TEST_LIBS filomat_indexing filomat_imaging)
