# Importing the largest Jet fixture, against mdb-export of its tables to CSV plus the
# sqlite3 shell's .import of them, in the same run.
add_executable(bench_jetimport ${CMAKE_CURRENT_LIST_DIR}/bench_jetimport.cpp)
target_link_libraries(bench_jetimport PRIVATE filomat_archive filomat_image)
target_compile_definitions(bench_jetimport PRIVATE FILOMAT_BENCH_MDB="${FILOMAT_TESTDATA}/mdb")
