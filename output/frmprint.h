#pragma once
// The "Print Image" dialog: prints pages of the current image window's image on its
// printer, at a scale or fitted to the page, shifted by a left and a top offset, over
// a range of pages. An ordinary window over the main window; printing, Cancel and
// closing unload it, so each opening starts from the settings and the image.
#include <QDialog>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmPrint : public QDialog {
    Q_OBJECT
public:
    // Loads the dialog when it is not loaded, shows it and makes it the active window.
    static frmPrint* ShowWindow();
    ~frmPrint() override;

    QGroupBox* Frame1() const { return frame1_; }
    QCheckBox* Optbox() const { return optbox_; }
    QComboBox* Scaleval() const { return scaleval_; }
    QGroupBox* Frame2() const { return frame2_; }
    QLineEdit* OffsetX() const { return offsetX_; }
    QLineEdit* OffsetY() const { return offsetY_; }
    QGroupBox* Pageframe() const { return pageframe_; }
    QComboBox* Pagebox(int i) const { return pagebox_[i]; }
    QPushButton* bOK() const { return bOK_; }
    QPushButton* bCancel() const { return bCancel_; }
    QPushButton* bSetupPrn() const { return bSetupPrn_; }
    QPushButton* Stopbutton() const { return stop_; }

    double OffsetUnitTwips = 576;
    int16_t PrintStopRequested = 0;

    // Rebuilds the From and To lists from the current image (each activation).
    void RebuildPageLists();
    // Prints the chosen pages; closes the dialog when printing finishes.
    void PrintImage();
    // "Printer Setup": the current image window's printer dialog.
    void PrinterSetup();

signals:
    // A page was drawn on the printer (0-based page index), before the next one starts.
    void PagePrinted(int page);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    explicit frmPrint(QWidget* parent = nullptr);
    void Load();
    void ShowPage(int index); // the image window follows the printed page
    // onlyPage: the job prints this page alone (a grey one then makes a grey document).
    bool PrintPage(class PrintJob& job, int index, bool onlyPage = false);

    QGroupBox* frame1_ = nullptr;
    QCheckBox* optbox_ = nullptr;
    QComboBox* scaleval_ = nullptr;
    QGroupBox* frame2_ = nullptr;
    QLineEdit* offsetX_ = nullptr;
    QLineEdit* offsetY_ = nullptr;
    QGroupBox* pageframe_ = nullptr;
    QComboBox* pagebox_[2] = {nullptr, nullptr};
    QPushButton* bOK_ = nullptr;
    QPushButton* bCancel_ = nullptr;
    QPushButton* bSetupPrn_ = nullptr;
    QPushButton* stop_ = nullptr;
    bool printing_ = false;
};
