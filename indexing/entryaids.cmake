# The entry aids of the entry window: AutoText, Repeat, templates, special characters,
# hard return, the Edit menu's clipboard and undo, and the search by leading characters.
target_sources(filomat_indexing PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/entryaids.h ${CMAKE_CURRENT_LIST_DIR}/entryaids.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editform_aids.cpp)
