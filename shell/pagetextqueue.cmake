# Reading filed pages for the full-text index in the background.
target_sources(filomat_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pagetextqueue.h ${CMAKE_CURRENT_LIST_DIR}/pagetextqueue.cpp)
