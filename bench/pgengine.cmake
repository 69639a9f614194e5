# The engine on a PostgreSQL server against the SQLite file and bare libpq.
add_executable(bench_pgengine ${CMAKE_CURRENT_LIST_DIR}/bench_pgengine.cpp
  ${PROJECT_SOURCE_DIR}/tools/archivecopy.cpp)
target_link_libraries(bench_pgengine PRIVATE filomat_archive Qt6::Test)
