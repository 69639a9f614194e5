/*
 * Finds library functions at run time, keeping one QLibrary per file name in a table that lasts as
 * long as the process. A failed load or lookup leaves by exception, so a returned address is never
 * null.
 */
#include "system/ondemand.h"

#include "system/error.h"

#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <memory>

void* OnDemand::Function(const char* soname, const char* what, const char* name) {
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<QLibrary>> loaded;
    // Held to the end, because lib refers into the shared table and another thread's insertion
    // could move its entries.
    const QMutexLocker lock(&mutex);
    std::shared_ptr<QLibrary>& lib = loaded[QString::fromLatin1(soname)];
    if (!lib) {
        auto candidate = std::make_shared<QLibrary>(QString::fromLatin1(soname));
        if (!candidate->load())
            throw Error(ErrorNumber::FileNotFound,
                        QStringLiteral("%1 (%2) cannot be loaded: %3")
                            .arg(QString::fromUtf8(what), QString::fromLatin1(soname),
                                 candidate->errorString()));
        // Stored only after a successful load, so a later call tries a failed library again.
        lib = std::move(candidate);
    }
    if (QFunctionPointer f = lib->resolve(name)) return reinterpret_cast<void*>(f);
    throw Error(ErrorNumber::FileNotFound,
                QStringLiteral("%1 (%2) has no function %3: %4")
                    .arg(QString::fromUtf8(what), QString::fromLatin1(soname),
                         QString::fromLatin1(name), lib->errorString()));
}
