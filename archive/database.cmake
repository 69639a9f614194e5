# The database engine on SQLite, and on a PostgreSQL server through libpq.
target_sources(filomat_archive PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dao.h ${CMAKE_CURRENT_LIST_DIR}/dao.cpp
  ${CMAKE_CURRENT_LIST_DIR}/daoformat.h ${CMAKE_CURRENT_LIST_DIR}/daoformat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fieldtypes.h ${CMAKE_CURRENT_LIST_DIR}/fieldtypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/values.h ${CMAKE_CURRENT_LIST_DIR}/values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqltext.h ${CMAKE_CURRENT_LIST_DIR}/sqltext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqlitestmt.h ${CMAKE_CURRENT_LIST_DIR}/sqlitestmt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textcompare.h ${CMAKE_CURRENT_LIST_DIR}/textcompare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/networkfs.h ${CMAKE_CURRENT_LIST_DIR}/networkfs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pgsql.h ${CMAKE_CURRENT_LIST_DIR}/pgsql.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pgvalues.h ${CMAKE_CURRENT_LIST_DIR}/pgvalues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pgengine.h ${CMAKE_CURRENT_LIST_DIR}/pgengine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pqloader.cpp
)
