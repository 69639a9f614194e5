# Clerks saving the same record from two programs.
list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_editform_clerks.cpp)
# Filing from the entry window into an archive on a server.
list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filingserver.cpp)
# Database Selection of an archive on a server.
list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_databaseserver.cpp)
