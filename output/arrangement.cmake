target_sources(filomat_output PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pagearrangement.h
  ${CMAKE_CURRENT_LIST_DIR}/pagearrangement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/arrangepages.h
  ${CMAKE_CURRENT_LIST_DIR}/arrangepages.cpp
)
