# The setup dialog and the one write of a confirmed dialog's settings.
target_sources(filomat_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/savesettings.h ${CMAKE_CURRENT_LIST_DIR}/savesettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setupform.h ${CMAKE_CURRENT_LIST_DIR}/setupform.cpp)
