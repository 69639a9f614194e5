target_sources(filomat_output PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/saveasname.h
  ${CMAKE_CURRENT_LIST_DIR}/saveasname.cpp
  ${CMAKE_CURRENT_LIST_DIR}/saveasform.h
  ${CMAKE_CURRENT_LIST_DIR}/saveasform.cpp
)
