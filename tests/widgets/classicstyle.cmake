# The program's style over the platform's: its kept standard icons.
list(APPEND TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_classicstyle.cpp)
list(APPEND TEST_LIBS filomat_widgets)
