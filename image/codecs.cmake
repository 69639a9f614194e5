# The image codecs: TIFF through libtiff, BMP/JPEG/PNG/GIF through Qt, our own
# PCX/DCX/TGA/GEM IMG, EPS through a Ghostscript child process, and WMF/GIF-writing
# through GraphicsMagick.
target_sources(filomat_image PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/imagecodec.h
  ${CMAKE_CURRENT_LIST_DIR}/codecs/backends.h
  ${CMAKE_CURRENT_LIST_DIR}/codecs/codecs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codecs/codecutil.h
  ${CMAKE_CURRENT_LIST_DIR}/codecs/codecutil.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codecs/orient.h
  ${CMAKE_CURRENT_LIST_DIR}/codecs/orient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codecs/tiffcodec.h
  ${CMAKE_CURRENT_LIST_DIR}/codecs/tiffhandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codecs/tiffread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codecs/tiffsamples.h
  ${CMAKE_CURRENT_LIST_DIR}/codecs/tiffsamples.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codecs/tiffwrite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codecs/tiffcopy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codecs/qtformats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codecs/jpegwrite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codecs/owncodecs.h
  ${CMAKE_CURRENT_LIST_DIR}/codecs/pcx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codecs/tga.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codecs/gemimg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codecs/ownformats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codecs/magickformats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codecs/postscript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codecs/childprocess.h
  ${CMAKE_CURRENT_LIST_DIR}/codecs/childprocess.cpp
)
