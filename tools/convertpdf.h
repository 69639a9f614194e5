#pragma once
// filomat-image convert into a PDF: the listed pages written in one go, each kept
// losslessly, and with --ocr an invisible text layer of the words the OCR workers read
// (the same workers, limits and straightening as the archive's full-text index).
#include <QString>
#include <functional>
#include <vector>

namespace ConvertPdf {
// Writes the pages of src that `pages` lists (0-based, given the page count) into dst,
// beside it then renamed. Throws Error.
void Write(const QString& src, const QString& dst,
           const std::function<std::vector<int>(int count)>& pages, bool ocr,
           const QString& languages);
} // namespace ConvertPdf
