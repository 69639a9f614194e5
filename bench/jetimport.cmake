# The tool's import of the largest Jet fixture, against mdb-export of its tables piped
# into the sqlite3 shell in one transaction, both as whole commands in the same run.
add_executable(bench_jetimport ${CMAKE_CURRENT_LIST_DIR}/bench_jetimport.cpp)
target_link_libraries(bench_jetimport PRIVATE Qt6::Core)
add_dependencies(bench_jetimport filomat-archive)
target_compile_definitions(bench_jetimport PRIVATE FILOMAT_BENCH_MDB="${FILOMAT_TESTDATA}/mdb")
