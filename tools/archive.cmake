# filomat-archive: create and describe archive databases; make the demo archive; import
# Jet files and CSV, export CSV.
# The demo archive is drawn by a program of its own, which filomat-archive runs: the
# archive commands start without Qt Gui and the image libraries (GraphicsMagick's start-up
# alone is longer than a small import).
add_executable(filomat-archive
  ${CMAKE_CURRENT_LIST_DIR}/filomat_archive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/archivetransfer.h ${CMAKE_CURRENT_LIST_DIR}/archivetransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/archivecopy.h ${CMAKE_CURRENT_LIST_DIR}/archivecopy.cpp)
target_link_libraries(filomat-archive PRIVATE filomat_archive)
add_executable(filomat-archive-demo ${CMAKE_CURRENT_LIST_DIR}/filomat_archive_demo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demoarchive.h ${CMAKE_CURRENT_LIST_DIR}/demoarchive.cpp)
target_link_libraries(filomat-archive-demo PRIVATE filomat_archive filomat_image)
add_dependencies(filomat-archive filomat-archive-demo)

# The tools print their answer and nothing else, even without a runtime folder.
set(_quiet "${CMAKE_CURRENT_BINARY_DIR}/quiet.mdb")
add_test(NAME filomat_archive_create
         COMMAND sh -c "rm -f \"$1\" && \"$0\" create \"$1\" T \"Imagefile:TEXT(255)\""
                 $<TARGET_FILE:filomat-archive> "${_quiet}")
add_test(NAME filomat_archive_quiet COMMAND filomat-archive describe "${_quiet}")
add_test(NAME filomat_tools_version COMMAND filomat-archive --version)
set_tests_properties(filomat_archive_create PROPERTIES FIXTURES_SETUP filomat_quiet_archive)
set_tests_properties(filomat_archive_quiet PROPERTIES FIXTURES_REQUIRED filomat_quiet_archive
  ENVIRONMENT_MODIFICATION "XDG_RUNTIME_DIR=unset:"
  PASS_REGULAR_EXPRESSION "^table T\n  Imagefile\t10\t255\t[^\n]*\n$")
set_tests_properties(filomat_tools_version PROPERTIES
  ENVIRONMENT_MODIFICATION "XDG_RUNTIME_DIR=unset:"
  PASS_REGULAR_EXPRESSION "^filomat-archive [0-9.]+\n$")
