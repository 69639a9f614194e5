# The database engine on SQLite.
target_sources(filomat_archive PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dao.h ${CMAKE_CURRENT_LIST_DIR}/dao.cpp
  ${CMAKE_CURRENT_LIST_DIR}/daoformat.h ${CMAKE_CURRENT_LIST_DIR}/daoformat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fieldtypes.h ${CMAKE_CURRENT_LIST_DIR}/fieldtypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/values.h ${CMAKE_CURRENT_LIST_DIR}/values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqltext.h ${CMAKE_CURRENT_LIST_DIR}/sqltext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqlitestmt.h ${CMAKE_CURRENT_LIST_DIR}/sqlitestmt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textcompare.h ${CMAKE_CURRENT_LIST_DIR}/textcompare.cpp
)
