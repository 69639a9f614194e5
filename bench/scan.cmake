# Scanning a feeder batch with filomat-image scan against scanimage, SANE's own front
# end, on SANE's test backend: both as whole commands.
add_executable(bench_scan ${CMAKE_CURRENT_LIST_DIR}/bench_scan.cpp)
target_link_libraries(bench_scan PRIVATE Qt6::Core)
target_include_directories(bench_scan PRIVATE ${PROJECT_SOURCE_DIR})
add_dependencies(bench_scan filomat-image)
