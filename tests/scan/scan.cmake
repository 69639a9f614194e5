list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_blankpage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_separation.cpp)
list(APPEND TEST_LIBS filomat_scan)
# The tests draw QR codes of other texts, as invoices carry.
pkg_check_modules(ZXING REQUIRED IMPORTED_TARGET zxing)
list(APPEND TEST_LIBS PkgConfig::ZXING)
