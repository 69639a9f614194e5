# filomat-archive: create and describe archive databases; make the demo archive; import
# Jet files and CSV, export CSV.
add_executable(filomat-archive
  ${CMAKE_CURRENT_LIST_DIR}/filomat_archive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demoarchive.h ${CMAKE_CURRENT_LIST_DIR}/demoarchive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/archivetransfer.h ${CMAKE_CURRENT_LIST_DIR}/archivetransfer.cpp)
target_link_libraries(filomat-archive PRIVATE filomat_platform)
