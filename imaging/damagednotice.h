#pragma once
// Tells the clerk when the image window shows a damaged page (one decoded only in part,
// ImagePage::damage): one exclamation box through Dialogs() per page shown, naming the
// file and page. The box comes once the showing step is done, so that nothing waits on
// it midway; pages shown in one go (a chain of commands) share one box.
#include <QObject>
#include <QString>
#include <QStringList>

class ImageDocument;

class DamagedPageNotice : public QObject {
public:
    DamagedPageNotice(ImageDocument* document, QObject* parent);

    // The text told of a damaged page.
    static QString Text(const QString& file, int page, const QString& damage);

private:
    void PageShown();
    void Tell();

    ImageDocument* document_;
    QString shown_; // the file and page last shown, told of already when damaged
    QStringList pending_;
};
