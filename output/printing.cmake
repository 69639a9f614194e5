target_sources(filomat_output PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/currentimage.h
  ${CMAKE_CURRENT_LIST_DIR}/currentimage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/outputdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/outputdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printlayout.h
  ${CMAKE_CURRENT_LIST_DIR}/printlayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printjob.h
  ${CMAKE_CURRENT_LIST_DIR}/printjob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recordeddrawing.h
  ${CMAKE_CURRENT_LIST_DIR}/recordeddrawing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmprint.h
  ${CMAKE_CURRENT_LIST_DIR}/frmprint.cpp
)
