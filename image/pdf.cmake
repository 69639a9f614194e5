# PDF: the format's side in the codecs, and the module that does the work (QtPdf draws
# pages, qpdf writes files), a library of its own loaded the first time a PDF is met so
# that nothing starts with QtPdf or qpdf loaded.
find_package(Qt6 REQUIRED COMPONENTS Pdf)
pkg_check_modules(QPDF REQUIRED IMPORTED_TARGET libqpdf)
add_library(filomat_pdf MODULE
  ${CMAKE_CURRENT_LIST_DIR}/pdf/pdfmodule.h ${CMAKE_CURRENT_LIST_DIR}/pdf/pdfmodule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdf/pdfread.cpp ${CMAKE_CURRENT_LIST_DIR}/pdf/pdfwrite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdf/g4.h ${CMAKE_CURRENT_LIST_DIR}/pdf/g4.cpp)
set_target_properties(filomat_pdf PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
target_include_directories(filomat_pdf PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(filomat_pdf PRIVATE Qt6::Gui Qt6::Pdf TIFF::TIFF PkgConfig::QPDF)

target_sources(filomat_image PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/codecs/pdfformat.h ${CMAKE_CURRENT_LIST_DIR}/codecs/pdfformat.cpp)
add_dependencies(filomat_image filomat_pdf)
# Installed, the module lies in the library folder, found relative to the executable.
include(GNUInstallDirs)
file(RELATIVE_PATH _filomat_module_subdir ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR}/filomat)
target_compile_definitions(filomat_image PRIVATE FILOMAT_MODULE_SUBDIR="${_filomat_module_subdir}")
install(TARGETS filomat_pdf LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/filomat)
