#pragma once
// The "Data Edit and Indexing" window: one record of the selected table as a generated
// column of labelled entry boxes bound to the table through the record binder, the four
// picture buttons of the record commands and the filing panel. A child window of the
// main frame, tag "Edit", loaded as App().Forms["Editform"].
#include "editlayout.h"
#include "widgets/datacontrol.h"
#include "system/error.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <array>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QMenu;
class QScrollBar;
class FilingFrame;
class PictureButton;

class Editform : public QMdiSubWindow {
    Q_OBJECT
public:
    static constexpr int EntryCount = 30;
    static constexpr int RememberedCount = 16; // boxes 0 to 15 for Repeat, Clone and templates
    static constexpr int ButtonArraySize = 12;
    // What the first design's window frame took of its width and height, in twips: the
    // outer panel of the column (top 1650, height = window height - 2100) ends exactly at
    // the bottom of the client area.
    static constexpr int ClassicFrameWidth = 120;
    static constexpr int ClassicFrameHeight = 450;

    // The loaded window, or nullptr.
    static Editform* Instance();
    // Loads the window when it is not loaded (nullptr when loading refused), shows and
    // activates it.
    static Editform* ShowForm();
    // Loads the window without showing it; nullptr when loading refused.
    static Editform* Load();

    QString Tag() const { return QStringLiteral("Edit"); }
    // Box and label i (0 to 29); those past the table's fields are hidden, and made only
    // when first asked for.
    QLineEdit* Entry(int i) const;
    QLabel* Thelabel(int i) const;
    QLineEdit* ImagefileBox() const; // Entry(App().ImagefileEntryIndex)
    Datacontrol& Binder() { return binder_; }
    FilingFrame* Filing() const { return filing_; }
    QWidget* Utility() const { return utility_; }
    QLabel* Actionbox() const { return actionbox_; }
    PictureButton* Thebutton(int i) const { return buttons_.at(i); }
    QScrollBar* VScroll1() const { return vscroll_; }
    QWidget* Picture1() const { return picture1_; }
    QWidget* Picture2() const { return picture2_; }
    QMenuBar* MenuBar() const { return menuBar_; }
    QWidget* ClientArea() const { return client_; }
    const EditLayout& Layout() const { return layout_; }
    int FocusedEntryIndex() const;
    // The hover text of Thebutton(0) to (3), which also names the button for assistive tools.
    static QString ActionText(int button);

    // Record commands.
    void Clear();
    void Confirm();
    void NextRecord();
    void PriorRecord();
    void FirstRecord();
    void LastRecord();
    void Restore();
    void Delete();
    void Clone();
    // True when every shown box converts to its field's type, the check Update makes
    // (the Imagefile box taken as imagefile when that is given, as filing will set it);
    // otherwise reports the first that does not as Confirm does (setting
    // RecordCommandFailed) and returns false.
    bool RecordConverts(const QString& imagefile = QString());

    // Entry aids (Edit menu and Search), on the focused box of the window.
    void AutoText();
    void Repeat();
    void CreateTemplate();
    void PostTemplate();
    void ShowAsciiList(); // the special-character list, for the focused entry box
    void Asciilist_Click(int row);
    QListWidget* Asciilist() const { return asciilist_; } // nullptr before first use
    int AsciiTargetIndex() const { return asciiTargetIndex_; }
    void HardReturn();
    void EditUndo();
    void EditCut();
    void EditCopy();
    void EditPaste();
    void UpdateEditMenu(); // the Edit menu's enabled states as it opens
    void Search();

    // Runs the activation sequence: looks the records of the shown image up unless the
    // image is the one looked up last. The window runs it whenever it becomes active.
    void Activate();
    // Shows the record's image (Imaging, F12).
    void ShowImage();

    // The window-level state that outlives the window; tests start from a clean one.
    static QString LastActivatedImage();
    static void ResetWindowState();
    // The next activation looks the records of the shown image up again, even when the
    // image has the name looked up last (a scan that Auto-Del shrank shows its next page).
    static void ForgetActivatedImage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Window-level state: lives as long as the program, closing the window keeps it.
    struct Session {
        std::shared_ptr<Database> editDatabase; // opened on load to read the table definition
        QString lastActivatedImage;             // image whose records were looked up last
        int focusedEntryIndex = 0;              // entry box that last received the focus
    };
    static Session& session();

    explicit Editform(QWidget* parent = nullptr);
    void BuildControls();
    void MakeEntries(int last) const; // boxes and labels up to last, each once
    QString EntryText(int i) const;   // a box not made is empty
    void SetEntryText(int i, const QString& text);
    void BuildButtons();
    void SetTabOrder();
    void BuildMenus();
    QMenu* BuildFileMenu();
    QMenu* BuildEditMenu();
    void FillWindowsMenu(QMenu* menu);
    bool RunLoadSequence(); // false when the window refused to load and closed
    void RefuseNoDatabase();
    void ApplyLayout();
    void SetWindowSize(double width, double height); // twips, as first designed
    void FocusEntry(int i);
    bool EntryFocusIn(int i);
    bool EntryFocusOut(int i);
    bool EntryKeyPress(int i, QKeyEvent* event);
    void ScrollTo(int value);
    void ClearActionbox();
    void ShowActionText(int button);
    void ButtonClick(int button);
    int EntryIndexOf(QObject* o) const;
    int LabelIndexOf(QObject* o) const;
    int FieldTypeOf(int i) const;
    void ReportCommandError(const Error& e);
    QLineEdit* FocusedBox() const; // the focused text box of the window, or nullptr
    void BuildAsciilist();
    Error SaveRecord(); // Update (Edit first when no edit is pending); number 0 when saved

    Datacontrol binder_;
    EditLayout layout_;
    QWidget* client_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    // Made on demand (MakeEntries); nullptr until then.
    mutable std::array<QLineEdit*, EntryCount> entries_{};
    mutable std::array<QLabel*, EntryCount> labels_{};
    // Thebutton 0 to 3 are shown; 4 to 7 hold their released pictures, 8 to 11 the pressed ones.
    std::array<PictureButton*, ButtonArraySize> buttons_{};
    QLabel* actionbox_ = nullptr;
    FilingFrame* filing_ = nullptr;
    QWidget* picture1_ = nullptr;
    QWidget* picture2_ = nullptr;
    QScrollBar* vscroll_ = nullptr;
    QLineEdit* utility_ = nullptr;
    QListWidget* asciilist_ = nullptr;
    int asciiTargetIndex_ = 0;
    bool closing_ = false;
};
