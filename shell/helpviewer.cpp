/*
 * Shows the help file in a single reusable window. InstallHelpKey puts a filter on the
 * application, which turns a plain F1 into a call of ShowHelpViewer; that finds or creates the
 * viewer, loads the path from HelpFilePath and brings the window to the front.
 */
#include "helpviewer.h"

#include "system/twips.h"
#include "shell/appstate.h"
#include "shell/forms.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {
class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // F1 with Shift, Ctrl or another modifier passes through to the window that has the
            // focus.
            if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
                ShowHelpViewer();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpViewer"));
    // Closing destroys the viewer, which clears the QPointer in App().Forms, so the next
    // ShowHelpViewer builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("Browser"));
    browser_->setOpenExternalLinks(true);
    // The guide is read at length: a reading size rather than the small window font.
    QFont reading = browser_->font();
    // A font sized in pixels reports -1 points, so the lower limit also gives it 10.
    reading.setPointSizeF(qMax(reading.pointSizeF(), 10.0));
    browser_->setFont(reading);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(Twips::Size(9600, 9000));
}

void HelpViewer::OpenHelpFile(const QString& path) {
    const QString title = App().AppTitle.isEmpty() ? QStringLiteral("Filomat") : App().AppTitle;
    setWindowTitle(title + QStringLiteral(" Help"));
    // A folder of that name counts as missing too.
    if (!QFileInfo(path).isFile()) {
        browser_->setHtml(
            QStringLiteral("<h2>Help is not available</h2><p>The help file <b>%1</b> cannot be "
                           "found. It belongs in the folder of the program.</p>")
                .arg(path.toHtmlEscaped()));
        return;
    }
    browser_->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QString HelpFilePath() {
    if (!App().HelpFile.isEmpty()) return App().HelpFile;
    // Only the last suffix is replaced: "tool.v2.exe" gives "tool.v2.html".
    QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".html");
}

void ShowHelpViewer() {
    auto* viewer = LoadForm<HelpViewer>(QStringLiteral("HelpViewer"), App().MainWindow);
    viewer->OpenHelpFile(HelpFilePath());
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

void InstallHelpKey() {
    static HelpKeyFilter* filter = nullptr;
    // Without an application nothing is recorded, so a later call can still install the filter.
    if (filter || !qApp) return;
    filter = new HelpKeyFilter(qApp);
    qApp->installEventFilter(filter);
}
