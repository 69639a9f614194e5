#pragma once
// The "Search Lite" window: two filter rows (search field, operator, filter) joined by
// And or Or, the list of fields to show and the result grid, whose last column holds
// each record's image path. A child window of the main frame, tag "SQL2", loaded as
// App().Forms["Litesearch"].
#include "querystatement.h"

#include <QMdiSubWindow>
#include <array>
#include <cstdint>
#include <optional>

class Grid;
class PictureButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QRadioButton;

class Litesearch : public QMdiSubWindow {
    Q_OBJECT
public:
    static constexpr int ButtonCount = 3;
    static constexpr int ReleasedOffset = 20; // Thebutton(i + 20): released picture
    static constexpr int PressedOffset = 40;  // Thebutton(i + 40): pressed picture

    // The loaded window, or nullptr.
    static Litesearch* Instance();
    // Loads the window when it is not loaded, shows it and brings it to the front.
    static Litesearch* ShowForm();

    QString Tag() const { return QStringLiteral("SQL2"); }
    PictureButton* Thebutton(int i) const;
    QLabel* yellowbox() const { return yellowbox_; }
    QRadioButton* Andor(int i) const { return andor_.at(i); }
    QComboBox* Fieldbox(int i) const { return fieldbox_.at(i); }
    QComboBox* Operatorbox(int i) const { return operatorbox_.at(i); }
    QLineEdit* criteriabox(int i) const { return criteriabox_.at(i); }
    QListWidget* Selectbox() const { return selectbox_; }
    Grid* Thegrid() const { return grid_; }
    QLabel* Label(int i) const { return labels_.at(i - 1); } // Label1 to Label7
    QMenuBar* MenuBar() const { return menuBar_; }
    QWidget* ClientArea() const { return client_; }

    int16_t StopRequested = 0;
    // Pending events run at least this often while the grid fills (tests set 0: after
    // every record).
    static inline int FillEventsIntervalMs = 50;

    // The search (F8): checks the filter rows, runs the statement and fills the grid.
    void RunQuery();
    // Show Image (F12): the image of the grid's current row.
    void ShowCurrentImage();
    // Clear: empties both filter boxes.
    void Clear();
    // Save Setting: the field and operator positions and the shown fields.
    void SaveSetting();
    // Delete in the grid: removes the selected rows from the result.
    void RemoveSelectedRows();
    // Whether a fill of the grid is under way.
    bool Filling() const { return fillDepth_ > 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit Litesearch(QWidget* parent = nullptr);
    void BuildControls();
    void BuildButtons();
    void BuildMenus();
    void RunLoadSequence();
    void ReadDefaults();
    void SetWindowSize(double width, double height); // twips, the whole window as designed
    void Activated();
    void ButtonClick(int i);
    void ShowHoverText(int i);
    void FocusCriteria(int i);
    // Checks filter row i and builds its criterion (none for a blank row); false when a
    // check ended the search.
    bool ReadCriterion(int i, std::optional<QueryStatement::Criterion>* criterion);
    // Runs the statement and fills the grid; false when the fill was ended by a newer
    // search or the window closed.
    bool Fill(const QString& statementText, const std::optional<QueryStatement::Bound>& bound);
    QStringList ShownFields() const;

    QWidget* client_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    std::array<PictureButton*, 43> buttons_{};
    QLabel* yellowbox_ = nullptr;
    std::array<QRadioButton*, 2> andor_{};
    std::array<QLabel*, 7> labels_{};
    std::array<QComboBox*, 2> fieldbox_{};
    std::array<QComboBox*, 2> operatorbox_{};
    std::array<QLineEdit*, 2> criteriabox_{};
    QListWidget* selectbox_ = nullptr;
    QVector<int> selectOrdinals_; // the field ordinal of each Selectbox entry
    Grid* grid_ = nullptr;
    int fillDepth_ = 0;
    int fillGeneration_ = 0; // a new search ends the fill of the one before
    int fillAt_ = 1;         // the grid row the fill adds its next row at
    bool closing_ = false;
    QObject* keyPreview_ = nullptr; // sees the window's keys first (Esc)
};
