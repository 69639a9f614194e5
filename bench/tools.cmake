# The command-line tools started as processes, against tiffinfo.
add_executable(bench_tools ${CMAKE_CURRENT_LIST_DIR}/bench_tools.cpp)
target_link_libraries(bench_tools PRIVATE Qt6::Gui TIFF::TIFF)
target_include_directories(bench_tools PRIVATE ${PROJECT_SOURCE_DIR})
add_dependencies(bench_tools filomat-image)
