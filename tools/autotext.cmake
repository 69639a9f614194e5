# filomat-archive autotext: the abbreviation database AUTOTEXT.MDB. The build puts the
# standard one beside the executable unless one is there already (then it is the user's).
target_sources(filomat-archive PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/autotextarchive.h ${CMAKE_CURRENT_LIST_DIR}/autotextarchive.cpp)
add_custom_target(filomat_autotext ALL
  COMMAND filomat-archive autotext create ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/AUTOTEXT.MDB
  COMMENT "Making AUTOTEXT.MDB beside the executable when it is missing"
  VERBATIM)
