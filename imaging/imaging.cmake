target_sources(filomat_imaging PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/frmimage.h
  ${CMAKE_CURRENT_LIST_DIR}/frmimage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmimage_menus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry.h
  ${CMAKE_CURRENT_LIST_DIR}/registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opening.h
  ${CMAKE_CURRENT_LIST_DIR}/opening.cpp
  ${CMAKE_CURRENT_LIST_DIR}/openfile.h
  ${CMAKE_CURRENT_LIST_DIR}/openfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diskform.h
  ${CMAKE_CURRENT_LIST_DIR}/diskform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/browsing.h
  ${CMAKE_CURRENT_LIST_DIR}/browsing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/viewing.h
  ${CMAKE_CURRENT_LIST_DIR}/viewing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windowcommands.cpp
)
