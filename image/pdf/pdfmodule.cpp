// The module's entry point: one backend over QtPdf (reading) and qpdf (writing).
#include "image/pdf/pdfmodule.h"

std::unique_ptr<PdfModule::Document> OpenWithQtPdf(const QString& path, PdfModule::Status* status);
PdfModule::Status WriteWithQpdf(QByteArray* out, const QString& existing,
                                const QVector<PdfModule::OutPage>& pages,
                                const PdfModule::WriteOptions& options);
PdfModule::Status RearrangeWithQpdf(QByteArray* out, const QString& source, const QVector<int>& pages);

namespace {
// Holds no state and only forwards. Version is inherited, so it reports the InterfaceVersion the
// module was built with.
class Backend : public PdfModule::Backend {
public:
    std::unique_ptr<PdfModule::Document> Open(const QString& path,
                                              PdfModule::Status* status) override {
        return OpenWithQtPdf(path, status);
    }
    PdfModule::Status Write(QByteArray* out, const QString& existing,
                            const QVector<PdfModule::OutPage>& pages,
                            const PdfModule::WriteOptions& options) override {
        return WriteWithQpdf(out, existing, pages, options);
    }
    PdfModule::Status Rearrange(QByteArray* out, const QString& source,
                                const QVector<int>& pages) override {
        return RearrangeWithQpdf(out, source, pages);
    }
};
} // namespace

// C linkage keeps the name unmangled, so it can be looked up in the loaded library. The object is
// static inside the module: callers must not delete it or use it after unloading.
extern "C" Q_DECL_EXPORT PdfModule::Backend* filomat_pdf_backend() {
    static Backend backend;
    return &backend;
}
