list(APPEND TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/imagingfixture.h
  ${CMAKE_CURRENT_LIST_DIR}/tst_registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_opening.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_browsing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_viewing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_toolbar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_damagednotice.cpp
)
list(APPEND TEST_LIBS filomat_imaging)
