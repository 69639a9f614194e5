#pragma once
// A temporary folder with a Letters archive, for the engine and binder tests; given a
// server database's URI, the archive is made there instead (tests/archive/pgserver.h).
#include "archive/dao.h"

#include <QFile>
#include <QTemporaryDir>

struct ArchiveFixture {
    QTemporaryDir dir;
    QString path;
    explicit ArchiveFixture(const QString& name = QStringLiteral("TEST.MDB"),
                            const QString& serverUri = QString())
        : path(serverUri.isEmpty() ? dir.filePath(name) : serverUri) {
        CreateArchive(path, QStringLiteral("Letters"), LettersFields());
    }
    static FieldList LettersFields() {
        return {{"Sender", "TEXT(40)"},
                {"Received", "DATETIME"},
                {"Amount", "CURRENCY"},
                {"Pages", "SHORT"},
                {"Imagefile", "TEXT(255)"}};
    }
    std::shared_ptr<Database> Open(bool readOnly = false) const {
        return DefaultWorkspace()->OpenDatabase(path, false, readOnly);
    }
    // Adds rows of (Sender, Received, Amount, Pages, Imagefile).
    void AddLetters(const QList<QVariantList>& rows) const {
        auto db = Open();
        for (const auto& r : rows)
            db->Execute("INSERT INTO Letters (Sender, Received, Amount, Pages, Imagefile) VALUES "
                        "(?, ?, ?, ?, ?)",
                        r);
    }
    static QByteArray Contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
