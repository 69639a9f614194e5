// filomat-archive: creates and describes archive databases, and makes the demo archive.
//   filomat-archive create FILE TABLE NAME:TYPE ...
//   filomat-archive describe FILE
//   filomat-archive demo DIR
//   filomat-archive autotext create|list FILE, add ABBR TEXT FILE, remove ABBR FILE
//   filomat-archive import / export (archivetransfer.h)
//   filomat-archive ocr / search (archiveocr.h)
//   filomat-archive copy / file (archivecopy.h, filescan.h)
#include "archivecopy.h"
#include "filescanlaunch.h"
#include "archiveocr.h"
#include "archivetransfer.h"
#include "archive/archivewriter.h"
#include "autotextarchive.h"
#include "archive/dao.h"
#include "archive/fieldtypes.h"
#include "system/error.h"
#include "system/filelocations.h"
#include "tools/toolsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
const char* const UsageHead =
    "usage: filomat-archive create FILE TABLE NAME:TYPE ...\n"
    "       filomat-archive describe FILE\n"
    "       filomat-archive demo DIR\n"
    "       filomat-archive autotext create|list FILE | add ABBR TEXT FILE | remove ABBR FILE\n"
    "       filomat-archive import OLD.MDB NEW.MDB [--replace] [--map FROM=TO]... "
    "[--check-images] [--partial]\n"
    "       filomat-archive import --from-csv FILE NEW.MDB --table NAME --types TYPES [--tsv] "
    "[--replace] [--map FROM=TO]...\n"
    "       filomat-archive export ARCHIVE TABLE [--csv|--tsv]\n"
    "       filomat-archive ocr ARCHIVE [--table T] [--jobs N] [--lang eng+deu]\n"
    "       filomat-archive search ARCHIVE WORDS... [--table T] [--limit N]\n"
    "       filomat-archive copy SOURCE TARGET   (files or postgresql:// URIs)\n"
    "       filomat-archive file ARCHIVE --table T --image SCAN --dir DIR --name FIRST "
    "--format FMT [--set FIELD=VALUE]... [--auto-del]\n";

// The usage with the field types that create takes.
const std::string& UsageText() {
    static const std::string text =
        std::string(UsageHead) + "TYPE of create: " +
        FieldTypes::TypeNames().join(QLatin1String(", ")).toStdString() +
        " (any case; TEXT without a size holds 255 characters).\n"
        "Filomat indexes a table with a text field Imagefile among its first 30 fields.\n";
    return text;
}

int Usage() {
    std::fputs(UsageText().c_str(), stderr);
    return 2;
}

void Create(const QStringList& args) {
    FieldList fields;
    for (const QString& fieldText : args.mid(2)) {
        const int colon = int(fieldText.indexOf(QLatin1Char(':')));
        if (colon <= 0 || colon + 1 >= fieldText.size())
            throw Error(5, QStringLiteral("Field '%1' is not written NAME:TYPE.").arg(fieldText));
        const QString type = fieldText.mid(colon + 1);
        if (FieldTypes::FromDeclared(type).code == FieldType::Other)
            throw Error(5, QStringLiteral("Field '%1' has the unknown type '%2'; the types are: %3.")
                               .arg(fieldText.left(colon), type,
                                    FieldTypes::TypeNames().join(QLatin1String(", "))));
        fields.append({fieldText.left(colon), type});
    }
    const bool indexed = std::any_of(fields.begin(), fields.end(), [](const auto& f) {
        return f.first.compare(QLatin1String("Imagefile"), Qt::CaseInsensitive) == 0;
    });
    CreateArchive(args[0], args[1], fields);
    if (!indexed)
        std::fprintf(stderr,
                     "Warning: table %s has no field Imagefile; Filomat indexes only tables with "
                     "a text field Imagefile among their first 30 fields.\n",
                     qPrintable(args[1]));
}

void Describe(const QString& file, QTextStream& out) {
    auto db = DefaultWorkspace()->OpenDatabase(file, false, true);
    for (const QString& name : db->TableNames()) {
        auto def = db->TableDefByName(name);
        out << "table " << def->Name() << "\n";
        for (const FieldInfo& f : def->Fields()) {
            out << "  " << f.Name << "\t" << f.Type << "\t" << f.Size << "\t" << f.DeclaredType;
            // A field the archive counts up for each new record (brought over from Jet).
            auto counter = db->OpenQuery(
                QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = ?"),
                {ArchiveWriter::AutoNumberTrigger(def->Name(), f.Name)});
            if (!counter->Eof()) out << "\tAutoNumber";
            out << "\n";
        }
    }
}
} // namespace

// The settings file the demo names its archive in: the one the program beside this tool
// reads when it is installed (in the user's config folder), else filomat.ini in the demo's
// own folder, as a program folder of its own has it.
QString DemoSettingsFile() {
    const FileLocations where =
        ResolveFileLocations(QCoreApplication::applicationDirPath(), QStringLiteral("filomat"));
    if (!where.Installed) return QStringLiteral("filomat.ini");
    QDir().mkpath(QFileInfo(where.SettingsFile).absolutePath());
    return where.SettingsFile;
}

// The program that draws the demo: beside this one in the build folder, in
// libexec/filomat when installed.
QString DemoProgram() {
    const QDir here(QCoreApplication::applicationDirPath());
    const QString beside = here.filePath(QStringLiteral("filomat-archive-demo"));
    if (QFileInfo::exists(beside)) return beside;
    return QDir::cleanPath(here.filePath(QStringLiteral("../libexec/filomat/filomat-archive-demo")));
}

int main(int argc, char** argv) {
    ToolSupport::Prepare();
    if (auto status =
            ToolSupport::StandardOptions(argc, argv, "filomat-archive", UsageText().c_str()))
        return *status;
    // Qt Core only: the archive commands need no fonts, no platform and no image library.
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return Usage();
    const QString command = args.takeFirst();
    QTextStream out(stdout);
    try {
        if (command == QLatin1String("create") && args.size() >= 3)
            Create(args);
        else if (command == QLatin1String("describe") && args.size() == 1)
            Describe(args[0], out);
        else if (command == QLatin1String("autotext"))
            return AutoTextArchive::Command(args, out);
        else if (command == QLatin1String("import") || command == QLatin1String("export")) {
            const int status = command == QLatin1String("import")
                                   ? ArchiveTransfer::Import(args, out)
                                   : ArchiveTransfer::Export(args, out);
            return status == 2 ? Usage() : status;
        } else if (command == QLatin1String("copy")) {
            return ArchiveCopy::Command(args, out) == 2 ? Usage() : 0;
        } else if (command == QLatin1String("file")) {
            FileScan::RunFilingProgram(args);
        } else if (command == QLatin1String("ocr") || command == QLatin1String("search")) {
            const int status = command == QLatin1String("ocr") ? ArchiveOcr::Ocr(args, out)
                                                               : ArchiveOcr::Search(args, out);
            return status == 2 ? Usage() : status;
        } else if (command == QLatin1String("demo") && args.size() == 1) {
            // Drawn by its own program, the one that links the image libraries.
            const QByteArray demo = QFile::encodeName(DemoProgram());
            const QByteArray dir = QFile::encodeName(args[0]);
            const QByteArray settings = QFile::encodeName(DemoSettingsFile());
            ::execl(demo.constData(), demo.constData(), dir.constData(), settings.constData(),
                    nullptr);
            throw Error(ErrorNumber::FileNotFound,
                        QStringLiteral("Cannot run '%1'.").arg(QFile::decodeName(demo)));
        } else
            return Usage();
    } catch (const Error& e) {
        out.flush();
        QTextStream(stderr) << e.text() << "\n";
        return 1;
    }
    return 0;
}
