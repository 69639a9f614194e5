#pragma once
// The "Renumber/Delete Pages" dialog: lists the pages of the current image's file in a
// grid, lets the user move page numbers up and down and remove rows, and on OK rewrites
// the file in the new order. Loaded when shown and unloaded by OK or closing, so each
// opening starts from the file's pages.
#include <QDialog>
#include <cstdint>

class Grid;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;

class ArrangePages : public QDialog {
    Q_OBJECT
public:
    static ArrangePages* ShowWindow();
    ~ArrangePages() override;

    static QString Instructions();

    QLabel* Label1() const { return label1_; }
    Grid* Pagegrid() const { return grid_; }
    QPushButton* Updownbutton(int i) const { return buttons_[i]; }
    QPushButton* OKButton() const { return ok_; }
    QLineEdit* Utility() const { return utility_; }
    QMenuBar* MenuBar() const { return menuBar_; }
    // The file whose pages are listed (the current image's when the list was filled).
    QString ListedFile() const { return file_; }

    int16_t PagesRemoved = 0;

    void Up();
    void Down();
    void Remove();
    void Refresh();
    // "&OK": the rewrite; closes the dialog when the file was rewritten.
    void Ok();
    // A click on the grid: the "Page" cell of the current row is selected.
    void GridClicked();

private:
    explicit ArrangePages(QWidget* parent = nullptr);
    void FillList(bool firstTime);
    void SelectPageCell();
    void Guarded(void (ArrangePages::*step)());
    void SwapWith(int other);

    QLabel* label1_ = nullptr;
    Grid* grid_ = nullptr;
    QPushButton* buttons_[4] = {nullptr, nullptr, nullptr, nullptr};
    QPushButton* ok_ = nullptr;
    QLineEdit* utility_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QString file_;
};
