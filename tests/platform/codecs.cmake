list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_codecs.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_codecwrite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codecfixtures.h)
list(APPEND TEST_LIBS filomat_platform)
