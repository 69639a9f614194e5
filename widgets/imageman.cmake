# The image component (the codecs list their own sources in codecs.cmake).
target_sources(filomat_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/imageman.h
  ${CMAKE_CURRENT_LIST_DIR}/imageman_p.h
  ${CMAKE_CURRENT_LIST_DIR}/imageman.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imageman_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imageman_edit.cpp
)
