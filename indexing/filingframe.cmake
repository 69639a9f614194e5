target_sources(filomat_indexing PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/filing.h ${CMAKE_CURRENT_LIST_DIR}/filing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filingverify.h ${CMAKE_CURRENT_LIST_DIR}/filingverify.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filingcommit.h ${CMAKE_CURRENT_LIST_DIR}/filingcommit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filingcontext.h ${CMAKE_CURRENT_LIST_DIR}/filingcontext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filingframe.h ${CMAKE_CURRENT_LIST_DIR}/filingframe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filingplace.h
  ${CMAKE_CURRENT_LIST_DIR}/filingjournal.h ${CMAKE_CURRENT_LIST_DIR}/filingjournal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/typedlength.h ${CMAKE_CURRENT_LIST_DIR}/typedlength.cpp
  ${CMAKE_CURRENT_LIST_DIR}/savedirform.h ${CMAKE_CURRENT_LIST_DIR}/savedirform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chains.h ${CMAKE_CURRENT_LIST_DIR}/chains.cpp)
