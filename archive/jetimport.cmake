# Bringing Jet (Access) index databases over into archives, through libmdb of mdbtools,
# and writing new archives whole; tables to and from CSV through libcsv.
pkg_check_modules(LIBMDB REQUIRED IMPORTED_TARGET GLOBAL libmdb)
find_path(CSV_INCLUDE_DIR csv.h REQUIRED)
find_library(CSV_LIBRARY csv REQUIRED)
target_sources(filomat_archive PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/archivewriter.h ${CMAKE_CURRENT_LIST_DIR}/archivewriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jetimport.h ${CMAKE_CURRENT_LIST_DIR}/jetimport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jetread_p.h ${CMAKE_CURRENT_LIST_DIR}/jetread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/csvtable.h ${CMAKE_CURRENT_LIST_DIR}/csvtable.cpp
)
target_include_directories(filomat_archive PRIVATE ${CSV_INCLUDE_DIR})
target_link_libraries(filomat_archive PUBLIC PkgConfig::LIBMDB ${CSV_LIBRARY})
