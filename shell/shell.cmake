target_sources(filomat_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/loadsettings.h ${CMAKE_CURRENT_LIST_DIR}/loadsettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup.h ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mdiform1.h ${CMAKE_CURRENT_LIST_DIR}/mdiform1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picturebutton.h ${CMAKE_CURRENT_LIST_DIR}/picturebutton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imagetoolbar.h ${CMAKE_CURRENT_LIST_DIR}/imagetoolbar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toolbaractions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/helpviewer.h ${CMAKE_CURRENT_LIST_DIR}/helpviewer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/helpcommands.h ${CMAKE_CURRENT_LIST_DIR}/helpcommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support.h ${CMAKE_CURRENT_LIST_DIR}/support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/numbering.h ${CMAKE_CURRENT_LIST_DIR}/numbering.cpp
  ${CMAKE_CURRENT_LIST_DIR}/childwindow.h ${CMAKE_CURRENT_LIST_DIR}/childwindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icons/icons.qrc
)

# Draws the toolbar pictures in shell/icons (run by hand after changing a picture:
# build/bin/filomat_drawicons shell/icons).
add_executable(filomat_drawicons EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/icons/drawicons.cpp)
target_link_libraries(filomat_drawicons PRIVATE Qt6::Gui)
