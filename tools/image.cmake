# filomat-image: information about image files and conversion between formats,
# through the same image component as the program's windows.
add_executable(filomat-image ${CMAKE_CURRENT_LIST_DIR}/filomat-image.cpp)
target_link_libraries(filomat-image PRIVATE filomat_platform)
