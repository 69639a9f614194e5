#pragma once
// The program's help viewer: a window that shows the HTML help file named at start-up
// (AppState::HelpFile). The F1 key in any window of the program opens it.
#include <QWidget>

class QTextBrowser;

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);
    QTextBrowser* Browser() const { return browser_; }
    // Shows the help file, or says in the window that it is missing.
    void OpenHelpFile(const QString& path);

private:
    QTextBrowser* browser_;
};

// The help file: AppState::HelpFile, or the executable's name with ".html" before start-up.
QString HelpFilePath();
// Opens (or brings to the front) the viewer on the help file; it is App().Forms["HelpViewer"].
void ShowHelpViewer();
// Makes F1 open the viewer in every window of the program (installed once).
void InstallHelpKey();
