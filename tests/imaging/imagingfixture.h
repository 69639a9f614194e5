#pragma once
// The main window with its child-window area and toolbar buttons, and small image
// files written into a temporary folder, for the image-window tests.
#include "imaging/frmimage.h"
#include "imaging/opening.h"
#include "imaging/port.h"
#include "imaging/registry.h"
#include "image/imagecodec.h"
#include "system/twips.h"
#include "shell/appstate.h"
#include "shell/mdiform1.h"
#include "shell/picturebutton.h"
#include "shell/ports/shellport.h"

#include <QDir>
#include <QMdiArea>
#include <QTemporaryDir>
#include <memory>

class ImagingFixture {
public:
    ImagingFixture() {
        ResetAppState();
        // The image windows' own port; the other subsystems' windows are not built here.
        ResetPorts();
        InstallImagingPort();
        Twips::SetDpiForTests(96);
        main_ = std::make_unique<MDIForm1>();
        main_->resize(1400, 1000);
        main_->show();
        AppState& a = App();
        a.Magnification = 48;
        a.ZoomFactor = 1;
        a.MagnificationList[0] = 48;
        a.MagnificationList[1] = 75;
        a.MagnificationList[2] = 100;
        a.StartupWidth = 9000;
        a.StartupHeight = 7500;
    }
    ~ImagingFixture() {
        // The frame reacts to child activations; those of its own tear-down are not wanted.
        QObject::disconnect(main_->MdiArea(), nullptr, main_.get(), nullptr);
        main_.reset();
        ResetAppState();
        Twips::SetDpiForTests(0);
    }
    MDIForm1* Main() const { return main_.get(); }
    QMdiArea* Area() const { return main_->MdiArea(); }
    QWidget* Button(int i) const { return main_->Thebutton(i); }
    QString Dir() const { return tmp_.path(); }
    QString Path(const QString& name) const { return QDir(tmp_.path()).filePath(name); }

    // A new image window showing the file, current.
    frmImage* Shown(const QString& path) const {
        NewImageWindow();
        LoadImageFile(path);
        return App().CurrentImage;
    }

    // A TIFF of `pages` bilevel pages, `width` x `height` pixels at `dpi`.
    QString WriteTiff(const QString& name, int pages = 1, int dpi = 200, int width = 64,
                      int height = 48) const {
        const QString path = Path(name);
        for (int p = 0; p < pages; ++p) {
            ImagePage page;
            page.image = QImage(width, height, QImage::Format_Mono);
            page.image.fill(p % 2);
            page.dpiX = page.dpiY = dpi;
            page.colorCount = 2;
            page.bitsPerPixel = 1;
            Codecs::WritePage(path, page, p > 0, QStringLiteral("tif"));
        }
        return path;
    }

private:
    QTemporaryDir tmp_;
    std::unique_ptr<MDIForm1> main_;
};
