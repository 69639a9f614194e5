/*
 * Keeps one background page reader for each archive in a shared map. Filing an image looks up the
 * archive's reader, opening database, index and reader on first use, and enqueues the image there.
 * The reader gets ShowStatus as its change callback, which sums the work waiting over the whole
 * map into a label on the main window. StopAll empties the map, and a later filing opens the
 * archive anew.
 */
#include "shell/pagetextqueue.h"

#include "archive/dao.h"
#include "archive/fulltext.h"
#include "archive/fulltextreader.h"
#include "shell/appstate.h"
#include "shell/mdiform1.h"
#include "system/error.h"
#include "system/profile.h"
#include "system/twips.h"

#include <QCoreApplication>
#include <QLabel>
#include <map>
#include <memory>

namespace BackgroundReading {
namespace {
// Members are destroyed in reverse order, so the reader ends before the index it was built on, and
// the index before this hold on the database. Keep this order of declaration.
struct Reading {
    std::shared_ptr<Database> db;
    std::unique_ptr<FullTextIndex> index;
    std::unique_ptr<FullTextReader> reader;
};

std::map<QString, std::unique_ptr<Reading>>& Readings() {
    static std::map<QString, std::unique_ptr<Reading>> readings;
    return readings;
}

void ShowStatus() {
    MDIForm1* main = MainForm();
    if (!main || !main->Picture1()) return;
    // The label is found by its object name, so it is created once per Picture1 and then reused.
    auto* label = main->Picture1()->findChild<QLabel*>(QStringLiteral("PageTextStatus"));
    if (!label) {
        label = new QLabel(main->Picture1());
        label->setObjectName(QStringLiteral("PageTextStatus"));
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->setGeometry(Twips::Rect(120, 0, 7700, 270));
        label->show();
    }
    const int n = Waiting();
    label->setText(n > 0 ? QStringLiteral("Page text: %1 waiting").arg(n) : QString());
}

Reading& ReadingOf(const QString& archive) {
    auto& slot = Readings()[archive];
    // The lookup above has already put an empty slot in the map. If opening throws, that slot
    // stays empty and the caller has to remove it.
    if (!slot) {
        auto r = std::make_unique<Reading>();
        r->db = DefaultWorkspace()->OpenDatabase(archive);
        r->index = OpenFullTextIndex(r->db);
        const QString ini = App().IniFile;
        FullTextOptions options;
        options.languages = Profile::ReadText("FullText", "Languages", "eng", 100, ini);
        if (options.languages.isEmpty()) options.languages = QStringLiteral("eng");
        // One worker unless set: the filing cycle measures the same with one reading beside
        // it, not with one on every core.
        options.jobs = qMax(0, int(Profile::ReadNumber("FullText", "Workers", "1", 10, ini)));
        r->reader = std::make_unique<FullTextReader>(*r->index, options);
        r->reader->SetChanged(&ShowStatus);
        slot = std::move(r);
        // The static runs its initializer once, after the first archive has opened. The post
        // routine ends the readers while the application object is being destroyed, not later
        // among the static objects.
        static const bool cleanup = [] {
            qAddPostRoutine(&StopAll);
            return true;
        }();
        (void)cleanup;
    }
    return *slot;
}
} // namespace

void QueueFiledImage(const QString& archive, const QString& image) {
    if (archive.isEmpty() || image.isEmpty()) return;
    if (Profile::ReadNumber("FullText", "Enabled", "1", 10, App().IniFile) == 0) return;
    const bool queued = IgnoreErrors([&] { ReadingOf(archive).reader->Enqueue({image}); });
    // Waiting dereferences each slot, so one left empty by a failed opening must go. A reader that
    // opened but could not enqueue stays for the next image.
    auto it = Readings().find(archive);
    if (!queued && it != Readings().end() && !it->second) Readings().erase(it); // could not open
}

int Waiting() {
    int n = 0;
    for (const auto& [archive, r] : Readings())
        n += r->reader->Waiting();
    return n;
}

void StopAll() {
    Readings().clear();
}
} // namespace BackgroundReading
