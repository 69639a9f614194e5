/*
 * Lets the user reorder and drop pages of the current image's file, working on a list and touching
 * the file only on OK. The grid is the working state: row 0 holds the headings, the left column
 * counts positions and the right column holds each page's number in the file as it stands. The row
 * buttons run through one wrapper that shows errors and reselects the current row. OK reads the
 * right column from top to bottom and hands that order to RewriteArrangement, with PagesRemoved
 * telling whether rows were dropped.
 */
#include "arrangepages.h"

#include "output/currentimage.h"
#include "output/outputdialog.h"
#include "output/pagearrangement.h"
#include "widgets/dialogs.h"
#include "system/error.h"
#include "widgets/grid.h"
#include "widgets/imageman.h"
#include "system/system.h"
#include "system/twips.h"
#include "shell/appstate.h"
#include "shell/forms.h"
#include "shell/menuentry.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString FormName = QStringLiteral("ArrangePages");
constexpr double Width = 6870, Height = 5220, Top = 360;
} // namespace

QString ArrangePages::Instructions() {
    return QStringLiteral(
        "Select the page that you want to move or delete.  To move the the page, press the Up "
        "or Down button.  To remove a page, press the Remove button.  To re-start choose "
        "Refresh.  Press OK to confirm and execute. ");
}

ArrangePages* ArrangePages::ShowWindow() {
    auto* form =
        LoadForm<ArrangePages>(FormName, [] { return new ArrangePages(App().MainWindow); });
    ShowAndActivate(form);
    return form;
}

ArrangePages::ArrangePages(QWidget* parent) : QDialog(parent, FixedDialogFlags) {
    SetUpDialog(this, FormName, QStringLiteral("Renumber/Delete Pages"));
    setAttribute(Qt::WA_DeleteOnClose);

    menuBar_ = new QMenuBar(this);
    QMenu* help = menuBar_->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    AddMenuEntry(help, "mnuOnlineHelp", QStringLiteral("Online &Help"), {},
                 [] { Dialogs().SendKey(Qt::Key_F1); });
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setMenuBar(menuBar_);
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ArrangePagesClient"));
    client->setFixedSize(Twips::Size(Width, Height));
    box->addWidget(client);

    label1_ = Place(new QLabel(Instructions(), client), "Label1", 420, 120, 6315, 795);
    label1_->setWordWrap(true);
    grid_ = Place(new Grid(client), "Pagegrid", 420, 960, 3600, 4185);
    const char* captions[] = {"&Up", "&Down", "&Remove", "Re&fresh"};
    // The index ties caption, object name and the connections below together, so the captions
    // cannot be reordered alone. The tops lie 450 twips apart: 960, 1410, 1860 and 2310.
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = Place(new QPushButton(QString::fromLatin1(captions[i]), client),
                            "Updownbutton", 4320, 960 + 450 * i, 900, 405);
        buttons_[i]->setObjectName(QStringLiteral("Updownbutton%1").arg(i));
    }
    ok_ = Place(new QPushButton(QStringLiteral("&OK"), client), "OKButton", 5340, 960, 915, 405);
    // Placed at 8100 twips, to the right of the 6870 wide client area and so out of sight;
    // GridClicked sends the focus here.
    utility_ = Place(new QLineEdit(client), "Utility", 8100, 5100, 300, 300);

    connect(buttons_[0], &QPushButton::clicked, this, [this] { Guarded(&ArrangePages::Up); });
    connect(buttons_[1], &QPushButton::clicked, this, [this] { Guarded(&ArrangePages::Down); });
    connect(buttons_[2], &QPushButton::clicked, this, [this] { Guarded(&ArrangePages::Remove); });
    connect(buttons_[3], &QPushButton::clicked, this, [this] { Guarded(&ArrangePages::Refresh); });
    connect(ok_, &QPushButton::clicked, this, &ArrangePages::Ok);
    connect(grid_, &QAbstractItemView::clicked, this, &ArrangePages::GridClicked);

    adjustSize();
    setFixedSize(sizeHint());
    move((Twips::ToPixels(Twips::ScreenWidth()) - width()) / 2, Twips::ToPixels(Top));
    // Without an image window FillList throws. The dialog still opens, with file_ empty, and Ok
    // then reports that.
    IgnoreErrors([this] { FillList(true); });
}

ArrangePages::~ArrangePages() {
    UnregisterForm(FormName, this);
}

void ArrangePages::FillList(bool firstTime) {
    ImageMan* im = ShownImage::Component();
    const int n = im->PageCount();
    file_ = im->FileName();
    if (firstTime) {
        grid_->SetColWidth(0, 1080);
        grid_->SetColWidth(1, 1080);
        grid_->SetTextAt(0, 0, QStringLiteral("Sequence"));
        grid_->SetTextAt(0, 1, QStringLiteral("Page"));
    }
    // The grid is cut to the headings and one old row, the new rows go in after it, and the old
    // row is removed last. For three pages the row count runs 2, 5, 4. With no pages the spare row
    // stays.
    grid_->SetRows(2);
    for (int i = 1; i <= n; ++i)
        grid_->AddItem(QStringLiteral("%1\t%1").arg(i), grid_->Rows());
    if (n > 0) grid_->RemoveItem(1);
    grid_->SetRow(1);
    grid_->SetCol(1);
}

void ArrangePages::Guarded(void (ArrangePages::*step)()) {
    const Error e = CatchError([&] { (this->*step)(); });
    // An error may carry a text without a number, so both are tested.
    if (e.number() != 0 || !e.text().isEmpty())
        Dialogs().MsgBox(e.text(), MsgButtons::OK, MsgIcon::Exclamation);
    IgnoreErrors([this] { SelectPageCell(); });
}

void ArrangePages::SelectPageCell() {
    grid_->SetSelection(grid_->Row(), 1, grid_->Row(), 1);
}

void ArrangePages::GridClicked() {
    System::DoEvents();
    IgnoreErrors([this] { SelectPageCell(); });
    utility_->setFocus();
}

// Only the page numbers trade places; the position column stays. Making other the current row lets
// repeated clicks carry the same page on: with pages 1, 2, 3 and row 3 current, Up gives 1, 3, 2
// with row 2 current. The callers make sure that other is a page row.
void ArrangePages::SwapWith(int other) {
    const int row = grid_->Row();
    grid_->SetCol(1);
    const QString mine = grid_->TextAt(row, 1);
    grid_->SetTextAt(row, 1, grid_->TextAt(other, 1));
    grid_->SetTextAt(other, 1, mine);
    grid_->SetRow(other);
}

void ArrangePages::Up() {
    if (grid_->Row() > 1) SwapWith(grid_->Row() - 1);
}

void ArrangePages::Down() {
    if (grid_->Row() < grid_->Rows() - 1 && grid_->Rows() > 2) SwapWith(grid_->Row() + 1);
}

void ArrangePages::Remove() {
    if (grid_->Rows() < 3) {
        Dialogs().MsgBox(
            QStringLiteral("Last page cannot be removed.  Use File Manager to delete file."),
            MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    const int row = grid_->Row();
    // The row below the removed one moves into its place and becomes current; for the bottom row
    // it is the one above. With four rows, removing row 2 leaves 2 current, and removing row 3
    // also gives 2.
    const int next = row == grid_->Rows() - 1 ? row - 1 : row;
    grid_->RemoveItem(row);
    PagesRemoved = 1;
    System::DoEvents();
    // Positions are counted anew from 1, while the page column keeps the file's own numbers, which
    // the rewrite needs.
    for (int r = 1; r < grid_->Rows(); ++r)
        grid_->SetTextAt(r, 0, QString::number(r));
    grid_->SetCol(0);
    grid_->SetRow(next);
}

void ArrangePages::Refresh() {
    PagesRemoved = 0;
    FillList(false);
}

void ArrangePages::Ok() {
    System::SetHourglass(true);
    IgnoreErrors([this] { grid_->SetCol(1); });
    QVector<int> pages;
    for (int r = 1; r < grid_->Rows(); ++r)
        pages.append(grid_->TextAt(r, 1).toInt());
    const Error e = CatchError([&] {
        if (file_.isEmpty())
            throw Error(ErrorNumber::FileNotFound, QStringLiteral("The image has no file."));
        RewriteArrangement(file_, pages, PagesRemoved == 1, App().Locations.DataFolder);
    });
    // Errors were caught above, so the pointer is restored after a failure too, before the message
    // box opens.
    System::SetHourglass(false);
    if (e.number() != 0 || !e.text().isEmpty()) {
        // Nothing was replaced; the arrangement stays for another try.
        Dialogs().MsgBox(QStringLiteral("The pages were not rewritten.  ") + e.text(),
                         MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    PagesRemoved = 0;
    close();
}
