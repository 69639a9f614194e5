# Labels tied to their controls and Tab orders, for the keyboard and assistive tools.
target_sources(filomat_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/accessibility.h ${CMAKE_CURRENT_LIST_DIR}/accessibility.cpp)
