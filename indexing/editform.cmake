target_sources(filomat_indexing PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/editform.h ${CMAKE_CURRENT_LIST_DIR}/editform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editform_load.cpp ${CMAKE_CURRENT_LIST_DIR}/editform_entries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editform_menus.cpp ${CMAKE_CURRENT_LIST_DIR}/recordcommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editlayout.h ${CMAKE_CURRENT_LIST_DIR}/editlayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icons/editform.qrc)
