# The application font matching the classic layout's metrics.
target_sources(filomat_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/classicfont.h
  ${CMAKE_CURRENT_LIST_DIR}/classicfont.cpp
)
