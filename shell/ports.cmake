# The typed ports through which the subsystems call each other, and the two helpers
# every window builds on: loading a form by name and a menu entry that runs an operation.
target_sources(filomat_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ports/portdefault.h
  ${CMAKE_CURRENT_LIST_DIR}/ports/imagingport.h
  ${CMAKE_CURRENT_LIST_DIR}/ports/indexingport.h
  ${CMAKE_CURRENT_LIST_DIR}/ports/queryport.h
  ${CMAKE_CURRENT_LIST_DIR}/ports/outputport.h
  ${CMAKE_CURRENT_LIST_DIR}/ports/shellport.h
  ${CMAKE_CURRENT_LIST_DIR}/ports/ports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forms.h
  ${CMAKE_CURRENT_LIST_DIR}/childframe.h
  ${CMAKE_CURRENT_LIST_DIR}/menuentry.h ${CMAKE_CURRENT_LIST_DIR}/menuentry.cpp
)
