list(APPEND TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/shellfixture.h ${CMAKE_CURRENT_LIST_DIR}/shellfixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_loadsettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_mdiform1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_help.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_numbering.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_installedstart.cpp)
list(APPEND TEST_LIBS filomat_shell)
