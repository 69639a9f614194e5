# The image document: a file's pages, pixels, selection, edits, saving and drawing.
target_sources(filomat_image PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/imagedocument.h
  ${CMAKE_CURRENT_LIST_DIR}/imagedocument.cpp
)
