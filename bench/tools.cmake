# The command-line tools started as processes, against libtiff's own tools (tiffinfo,
# tiffcp) and a bare libtiff raw-strip copy (barerawcopy) as whole commands.
add_executable(bench_tools ${CMAKE_CURRENT_LIST_DIR}/bench_tools.cpp)
target_link_libraries(bench_tools PRIVATE Qt6::Gui TIFF::TIFF)
target_include_directories(bench_tools PRIVATE ${PROJECT_SOURCE_DIR})
add_dependencies(bench_tools filomat-image barerawcopy)
# Named apart from the benchmarks, which bench/run starts by their bench_ prefix.
add_executable(barerawcopy ${CMAKE_CURRENT_LIST_DIR}/barerawcopy.cpp)
target_link_libraries(barerawcopy PRIVATE TIFF::TIFF Qt6::Core)
target_include_directories(barerawcopy PRIVATE ${PROJECT_SOURCE_DIR})
target_link_options(barerawcopy PRIVATE LINKER:--as-needed)
target_compile_definitions(barerawcopy PRIVATE QT_NO_VERSION_TAGGING)
