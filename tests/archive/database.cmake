list(APPEND TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/archivefixture.h
  ${CMAKE_CURRENT_LIST_DIR}/tst_dao.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pgserver.h
  ${CMAKE_CURRENT_LIST_DIR}/tst_engines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_archivecopy.cpp
  ${PROJECT_SOURCE_DIR}/tools/archivecopy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_textcompare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_archivenames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_archiveformat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_demoarchive.cpp
  ${PROJECT_SOURCE_DIR}/tools/demoarchive.cpp
)
list(APPEND TEST_LIBS filomat_archive filomat_image)
