# Converting a Jet (Access) file chosen in database selection into an archive.
target_sources(filomat_indexing PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/jetconversion.h ${CMAKE_CURRENT_LIST_DIR}/jetconversion.cpp)
