# filomat-ocr-worker: the child process that reads pages for the full-text index
# (libtesseract and Leptonica, our codecs); FullTextReader starts one per core.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
add_executable(filomat-ocr-worker ${CMAKE_CURRENT_LIST_DIR}/filomat_ocr_worker.cpp)
target_link_libraries(filomat-ocr-worker PRIVATE filomat_image PkgConfig::TESSERACT)
# The ocr and search commands of filomat-archive, which starts the worker beside itself.
target_sources(filomat-archive PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/archiveocr.h ${CMAKE_CURRENT_LIST_DIR}/archiveocr.cpp)
add_dependencies(filomat-archive filomat-ocr-worker)
add_dependencies(filomat-image filomat-ocr-worker)
# The program reads filed pages and Save As's searchable PDFs through it too.
add_dependencies(filomat filomat-ocr-worker)

# convert --ocr writes a PDF whose invisible text layer any reader finds (the typed
# letter of the CCITT test document), and that qpdf passes.
set(_fax "${PROJECT_SOURCE_DIR}/../shared/testdata/tiff/CCITT_1.TIF")
if(EXISTS "${_fax}")
  add_test(NAME filomat_image_searchable_pdf
           COMMAND sh -c "\"$0\" convert \"$1\" \"$2\" --ocr && pdftotext \"$2\" - | grep -q SLEREXE && qpdf --check \"$2\" >/dev/null"
                   $<TARGET_FILE:filomat-image> "${_fax}" "${CMAKE_CURRENT_BINARY_DIR}/searchable.pdf")
  set_tests_properties(filomat_image_searchable_pdf PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  # A language without its data is refused by name, with its package, and nothing written
  # (Tesseract itself would go on with the languages it has).
  add_test(NAME filomat_image_ocr_missing_language
           COMMAND sh -c "out=$(\"$0\" convert \"$1\" \"$2\" --ocr --lang eng+qqq 2>&1) || { test -e \"$2\" || echo \"$out\"; }"
                   $<TARGET_FILE:filomat-image> "${_fax}" "${CMAKE_CURRENT_BINARY_DIR}/never-searchable.pdf")
  set_tests_properties(filomat_image_ocr_missing_language PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    PASS_REGULAR_EXPRESSION "'qqq' is not installed \\(package tesseract-ocr-qqq\\)")
endif()
