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
