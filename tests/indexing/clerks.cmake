# Clerks saving the same record from two programs.
list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_editform_clerks.cpp)
