# Start-up to the first painted frame of the main window as a whole process, against a
# bare Qt main window (barewindow) as a whole process, and LoadSettings on a 200-key
# settings file against parsing that file's keys.
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/startup.cpp)
target_link_libraries(bench_startup PRIVATE filomat_app)
# Linked as the program is, so that its child starts as the program does.
target_link_options(bench_startup PRIVATE LINKER:--as-needed)
add_dependencies(bench_startup barewindow barewindow_linked filomat-archive)
# Named apart from the benchmarks, which bench/run starts by their bench_ prefix.
add_executable(barewindow ${CMAKE_CURRENT_LIST_DIR}/barewindow.cpp)
target_link_libraries(barewindow PRIVATE Qt6::Widgets)
target_link_options(barewindow PRIVATE LINKER:--as-needed)
# The same window loading the libraries that the program loads at start beyond Qt Widgets
# (those ldd lists for filomat beyond barewindow's), to tell their share of the start.
find_package(JPEG REQUIRED)
add_executable(barewindow_linked ${CMAKE_CURRENT_LIST_DIR}/barewindow.cpp)
target_link_libraries(barewindow_linked PRIVATE Qt6::Widgets Qt6::PrintSupport SQLite::SQLite3 TIFF::TIFF JPEG::JPEG)
target_link_options(barewindow_linked PRIVATE LINKER:--no-as-needed)
