list(APPEND TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/outputfixture.h
  ${CMAKE_CURRENT_LIST_DIR}/tst_printlayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_frmprint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_saveasform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_disabledcaptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_arrangepages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_outputwindows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_killedrewrite.cpp
)
list(APPEND TEST_LIBS filomat_output filomat_imaging)
