# The engine on a PostgreSQL server against the SQLite file and bare libpq (records, and
# the page text's index build and searches).
add_executable(bench_pgengine ${CMAKE_CURRENT_LIST_DIR}/bench_pgengine.cpp
  ${PROJECT_SOURCE_DIR}/tools/archivecopy.cpp)
target_link_libraries(bench_pgengine PRIVATE filomat_archive Qt6::Test)
# Programs filing at once (filomat-archive file), on the server and on one SQLite file.
add_executable(bench_filescan ${CMAKE_CURRENT_LIST_DIR}/bench_filescan.cpp)
target_link_libraries(bench_filescan PRIVATE filomat_archive filomat_image Qt6::Test)
add_dependencies(bench_filescan filomat-archive)
