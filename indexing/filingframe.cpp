#include "filingframe.h"
// First cut: the frame and its two boxes; the filing behaviour comes with the filing work.
#include "platform/twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

FilingFrame::FilingFrame(QWidget* entryWindow) : QGroupBox(QStringLiteral("Image File (optional)"), entryWindow) {
    setObjectName(QStringLiteral("Frame1"));
    dirbox_ = new QLabel(this);
    dirbox_->setObjectName(QStringLiteral("Dirbox"));
    filenamebox_ = new QLineEdit(this);
    filenamebox_->setObjectName(QStringLiteral("Filenamebox"));
    autoDub_ = new QCheckBox(QStringLiteral("Auto-Dub"), this);
    autoDub_->setObjectName(QStringLiteral("Autodub"));
}

bool FilingFrame::AutoDubChecked() const { return autoDub_->isChecked(); }

void FilingFrame::SetupFromSettings() {}
