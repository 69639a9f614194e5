# The full-text index of the filed pages (the engine's interface, its SQLite tables and
# its PostgreSQL tables).
target_sources(filomat_archive PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/fulltext.h ${CMAKE_CURRENT_LIST_DIR}/fulltext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fulltextquery.h ${CMAKE_CURRENT_LIST_DIR}/fulltextquery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pgfulltext.h ${CMAKE_CURRENT_LIST_DIR}/pgfulltext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fulltextreader.h ${CMAKE_CURRENT_LIST_DIR}/fulltextreader.cpp
)
# Where an installed program finds the OCR worker, relative to its own folder.
include(GNUInstallDirs)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/fulltextreader.cpp PROPERTIES
  COMPILE_DEFINITIONS "FILOMAT_LIBEXECDIR=\"${CMAKE_INSTALL_LIBEXECDIR}\"")
