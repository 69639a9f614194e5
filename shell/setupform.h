#pragma once
// The "Setup" dialog: the preferences of the settings file (start-up size and scale of
// image windows, the start-up window, the magnification list, the option words, the print
// offsets, the drive substitution and the fixed path). It shows the file's values; OK
// writes them back and makes AppState follow at once; Cancel, File Exit and the close box
// write nothing. A non-modal top-level window, App().Forms["SetupForm"].
#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;

class SetupForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int EntryCount = 11; // Entry(0) to Entry(10); there is no Entry(8)

    explicit SetupForm(QWidget* parent = nullptr);

    // A text box of the array; nullptr for 8 and indices outside 0-10.
    QLineEdit* Entry(int i) const;
    // The label that names Entry(i) (or Combo1 for -1); nullptr when there is none.
    QLabel* LabelOf(int i) const;
    QComboBox* Combo1() const { return combo1_; }
    QPushButton* OKButton(int i) const { return i == 0 || i == 1 ? okButtons_[i] : nullptr; }
    QMenuBar* MenuBar() const { return menuBar_; }

    // The handlers of the buttons and menus.
    void OKButton_Click(int index);
    void mnuExit_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls(QWidget* client);
    void BuildMenus();
    void Form_Load();
    void WriteAndApply();

    QMenuBar* menuBar_ = nullptr;
    std::array<QLineEdit*, EntryCount> entries_{};
    std::array<QLabel*, EntryCount> labels_{};
    QLabel* comboLabel_ = nullptr;
    QComboBox* combo1_ = nullptr;
    std::array<QPushButton*, 2> okButtons_{};
};

// Loads the dialog when it is not loaded and shows it; a loaded dialog comes to the front.
SetupForm* ShowSetupForm();
