# filomat-archive-file: filing one scan as a new record from the command line, run by
# filomat-archive file (apart from it: it links the image libraries and the filing rules).
add_executable(filomat-archive-file ${CMAKE_CURRENT_LIST_DIR}/filomat_archive_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filescan.h ${CMAKE_CURRENT_LIST_DIR}/filescan.cpp)
target_link_libraries(filomat-archive-file PRIVATE filomat_indexing)
add_dependencies(filomat-archive filomat-archive-file)
