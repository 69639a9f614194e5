list(APPEND TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tst_filingpaths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filing_fixture.h
  ${PROJECT_SOURCE_DIR}/tests/filefaults.h
  ${CMAKE_CURRENT_LIST_DIR}/tst_filingcommit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_filingpanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_filingchains.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_filingpdf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_filingkills.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_staletemp.cpp
  ${PROJECT_SOURCE_DIR}/tools/demoarchive.h
  ${PROJECT_SOURCE_DIR}/tools/demoarchive.cpp)
list(APPEND TEST_LIBS filomat_indexing filomat_imaging)
