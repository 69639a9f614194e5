# filomat-archive: create and describe archive databases; make the demo archive; import
# Jet files and CSV, export CSV.
add_executable(filomat-archive
  ${CMAKE_CURRENT_LIST_DIR}/filomat_archive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demoarchive.h ${CMAKE_CURRENT_LIST_DIR}/demoarchive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/archivetransfer.h ${CMAKE_CURRENT_LIST_DIR}/archivetransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/archivecopy.h ${CMAKE_CURRENT_LIST_DIR}/archivecopy.cpp)
target_link_libraries(filomat-archive PRIVATE filomat_archive filomat_image)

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
