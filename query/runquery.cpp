// The search of the Search Lite window: checks, statement, and the fill of the grid.
#include "litesearch.h"
#include "shownnumber.h"
#include "archive/dao.h"
#include "widgets/dialogs.h"
#include "system/error.h"
#include "widgets/grid.h"
#include "system/system.h"
#include "shell/appstate.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>

namespace {
// Takes off spaces only, where QString's trimmed() would also take tabs and line breaks; a filter
// of one tab therefore counts as filled. For a text of nothing but spaces b runs up to e and the
// result is empty.
QString TrimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

void Exclaim(const QString& text) {
    Dialogs().MsgBox(text, MsgButtons::OK, MsgIcon::Exclamation);
}
} // namespace

// The names come in list order, not in the order of selection. RunQuery walks the list the same
// way for the headings, which keeps headings and values in the same columns.
QStringList Litesearch::ShownFields() const {
    QStringList shown;
    for (int i = 0; i < selectbox_->count(); ++i)
        if (selectbox_->item(i)->isSelected()) shown << selectbox_->item(i)->text();
    return shown;
}

void Litesearch::RunQuery() {
    AppState& a = App();
    ++fillGeneration_; // a fill under way ends when this search begins
    int k = int(selectbox_->selectedItems().size());
    // The old result is cleared before the filters are checked, so a refused search leaves a
    // heading row and one empty row. Fill needs that empty row, as it inserts ahead of it.
    grid_->SetRows(2);
    grid_->SetCols(1);
    grid_->SetRow(1);
    grid_->SetCol(0);
    grid_->SetText(QString());
    StopRequested = 0;
    // With nothing selected, the first entries are selected in the list itself, at most 10 of
    // them: 14 entries give 10, 7 give 7. ShownFields then finds them like a choice made by the
    // user.
    if (k == 0) {
        k = selectbox_->count() < 11 ? selectbox_->count() : 10;
        for (int i = 0; i < k; ++i)
            selectbox_->item(i)->setSelected(true);
    }
    if (TrimBlanks(criteriabox_[0]->text()).isEmpty() &&
        TrimBlanks(criteriabox_[1]->text()).isEmpty()) {
        Exclaim(QStringLiteral("Please enter the filter."));
        return;
    }

    // One column for each shown field and a last one for the image path.
    grid_->SetCols(k + 1);
    grid_->SetRow(0);
    const QStringList shown = ShownFields();
    const TableDef* def = a.QueryTableDef.get();
    int c = 0;
    for (int i = 0; i < selectbox_->count() && c < k; ++i) {
        if (!selectbox_->item(i)->isSelected()) continue;
        const int ordinal = selectOrdinals_.value(i, -1);
        int type = 0, size = 0;
        // Field numbers 0 to 99 are looked up in QueryFieldInfo, with the type in its first row
        // and the size in its second; number 120 comes from the table definition. If neither
        // applies, both values stay 0.
        if (ordinal >= 0 && ordinal < 100) {
            type = a.QueryFieldInfo[0][ordinal];
            size = a.QueryFieldInfo[1][ordinal];
        } else if (def && ordinal >= 0 && ordinal < def->FieldCount()) {
            type = def->Field(ordinal).Type;
            size = def->Field(ordinal).Size;
        }
        const auto layout = QueryStatement::LayoutFor(type, size);
        grid_->SetCol(c);
        grid_->SetText(selectbox_->item(i)->text());
        grid_->SetColWidth(c, layout.width);
        grid_->SetColAlignment(c, layout.alignment);
        grid_->SetFixedAlignment(c, layout.alignment);
        ++c;
    }
    grid_->SetCol(k);
    grid_->SetText(QStringLiteral("Imagefile"));
    grid_->SetColWidth(k, QueryStatement::ImagefileColumnWidth);
    a.ImagefileColumn = int16_t(k);

    QList<QueryStatement::Criterion> criteria;
    for (int i = 0; i < 2; ++i) {
        std::optional<QueryStatement::Criterion> criterion;
        // False means that the user has already been told or has cancelled, so the search ends
        // without another message.
        if (!ReadCriterion(i, &criterion)) return;
        if (criterion) criteria << *criterion;
    }
    const bool andJoin = andor_[0]->isChecked();
    const QString text = QueryStatement::StatementText(shown, a.TableName, a.QueryCriteria[0],
                                                       a.QueryCriteria[1], andJoin);
    const auto bound = QueryStatement::BindStatement(
        shown, a.TableName, criteria, andJoin, a.QueryDatabase && a.QueryDatabase->OnServer());
    // False means that the window is gone or a newer search owns the grid, so no member may be
    // touched after it. A statement that failed to open returns true, and the grid is then shown
    // without results.
    if (!Fill(text, bound)) return;
    grid_->show();
    // The current cell ends up on the image path of the first result row, and ShowQueryImage uses
    // the current cell's text as the caption.
    IgnoreErrors([&] { grid_->SetCol(a.ImagefileColumn); });
    IgnoreErrors([&] { grid_->SetRow(1); });
}

// Returns true with no criterion for a blank row, true with one for a row that passed, and false
// when the search must not go on. The stored criterion text is cleared first, so a blank row
// leaves none from an earlier search.
bool Litesearch::ReadCriterion(int i, std::optional<QueryStatement::Criterion>* criterion) {
    AppState& a = App();
    a.QueryCriteria[i].clear();
    QLineEdit* box = criteriabox_[i];
    if (TrimBlanks(box->text()).isEmpty()) return true;
    auto refuse = [&](const QString& message) {
        Exclaim(message);
        FocusCriteria(i);
        return false;
    };
    // Yes trims the box itself, and the code below reads the box again. No keeps the spaces as
    // part of the filter.
    if (box->text().startsWith(QLatin1Char(' ')) || box->text().endsWith(QLatin1Char(' '))) {
        const MsgResult r = Dialogs().MsgBox(
            QStringLiteral("The filter has a leading or trailing space.  OK to remove the spaces?"),
            MsgButtons::YesNoCancel, MsgIcon::Question);
        if (r == MsgResult::Yes) box->setText(TrimBlanks(box->text()));
        if (r == MsgResult::Cancel) {
            FocusCriteria(i);
            return false;
        }
    }
    const int ordinal = fieldbox_[i]->currentIndex();
    if (ordinal < 0) return refuse(QStringLiteral("Please specify the search field."));
    const int op = operatorbox_[i]->currentIndex();
    if (op < 0) return refuse(QStringLiteral("Please specify the operator."));
    const QString field = fieldbox_[i]->itemText(ordinal);
    // This must come before the lookup in QueryFieldInfo, because the page-text entry is not a
    // table field and its list position need not have a type there. No filter check is made, so IS
    // IN passes without a comma.
    if (QueryStatement::IsPageText(field)) {
        *criterion = QueryStatement::Criterion{field, FieldType::Memo, op, box->text()};
        a.QueryCriteria[i] = QueryStatement::CriterionText(**criterion);
        return true;
    }
    if (ordinal >= int(a.QueryFieldInfo[0].size()))
        return refuse(QStringLiteral("The field ") + field + QStringLiteral(" cannot be searched."));
    const int type = a.QueryFieldInfo[0][ordinal];
    const QString v = box->text();
    const QString message = QueryStatement::FilterCheckMessage(type, op, v);
    if (!message.isEmpty()) return refuse(message);
    *criterion = QueryStatement::Criterion{field, type, op, v};
    a.QueryCriteria[i] = QueryStatement::CriterionText(**criterion);
    return true;
}

bool Litesearch::Fill(const QString& statementText,
                      const std::optional<QueryStatement::Bound>& bound) {
    AppState& a = App();
    // This second reference keeps the cursor alive through the fill, even if a newer search
    // replaces a.QueryRecordset while events are handled.
    std::shared_ptr<QueryCursor> cursor;
    const Error opened = CatchError([&] {
        a.QueryRecordset.reset();
        // A criterion that could not be bound is raised as an error here, so that it ends in the
        // same message as a statement the database refuses.
        if (!bound) throw Error(3075, statementText);
        if (!a.QueryDatabase) throw Error(3024, statementText);
        // An archive file's connection gets the function the statement may call; a
        // server archive has no SQLite connection.
        if (sqlite3* h = a.QueryDatabase->Handle()) QueryStatement::RegisterShownNumber(h);
        cursor = a.QueryDatabase->OpenQuery(bound->sql, bound->params);
        a.QueryRecordset = cursor;
    });
    if (opened.number() != 0 || !cursor) {
        Dialogs().MsgBox(statementText, MsgButtons::OK, MsgIcon::Exclamation,
                         QStringLiteral("Error in SQL Statement"));
        return true;
    }
    // The window can be destroyed while events are handled or a message box is open; self then
    // turns null. It has to be tested before fillGeneration_, which is a member of the window.
    QPointer<Litesearch> self(this);
    Grid* grid = grid_;
    const int generation = fillGeneration_;
    ++fillDepth_;
    // The count is taken back on each way out of the fill, unless the window no longer exists.
    struct Depth {
        QPointer<Litesearch> form;
        ~Depth() {
            if (form) --form->fillDepth_;
        }
    } depth{self};
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    // The rows go in ahead of the empty last row; a Delete meanwhile moves the place
    // (RowsRemoved), so that the fill always continues right after the rows shown.
    fillAt_ = grid->Rows() - 1;
    const int fields = cursor->FieldCount();
    QString row, value, image;
    const Error failed = CatchError([&] {
        while (!cursor->Eof()) {
            // Events are handled at time intervals and not per row, which keeps long fills quick
            // while Stop, Delete or a new search can still get through.
            if (sinceEvents.elapsed() >= FillEventsIntervalMs) {
                System::DoEvents();
                if (!self || fillGeneration_ != generation) return;
                sinceEvents.restart();
            }
            if (StopRequested == 1) {
                const MsgResult r =
                    Dialogs().MsgBox(QStringLiteral("Are you sure you want to stop?"),
                                     MsgButtons::YesNoCancel, MsgIcon::Question);
                if (!self || fillGeneration_ != generation) return;
                // Yes ends the loop but keeps the rows read so far, and Fill still returns true.
                // After No or Cancel the request is reset below and the fill goes on.
                if (r == MsgResult::Yes) break;
            }
            StopRequested = 0;
            row.clear();
            for (int j = 0; j < fields; ++j) {
                if (j > 0) row += QLatin1Char('\t');
                value = cursor->Text(j);
                // The row's data keeps the image path as stored; its cells show each value
                // whole in its column, a tab in it shown as a space.
                if (j == fields - 1) image = value;
                // AddItem gets the row as one text with tabs between the cells, so a tab inside a
                // value would push the later values one column to the right.
                value.replace(QLatin1Char('\t'), QLatin1Char(' '));
                row += value;
            }
            grid->AddItem(row, fillAt_, image);
            // In a fresh grid of 2 rows the first result goes in at 1 and the next at 2, with the
            // empty row moving down behind them.
            ++fillAt_;
            cursor->MoveNext();
        }
    });
    // A cursor or the grid failing part-way leaves the rows read so far, and says why.
    if (failed.number() != 0 && self && fillGeneration_ == generation)
        Exclaim(failed.text());
    return self && fillGeneration_ == generation;
}

void Litesearch::RemoveSelectedRows() {
    IgnoreErrors([&] {
        // Only while the current cell is in the selection: the selected rows go at once.
        if (!grid_->IsSelected(grid_->Row(), grid_->Col())) return;
        const int first = grid_->SelStartRow();
        // The count includes both ends: a selection from row 3 to row 5 removes 3 rows starting at
        // 3.
        grid_->RemoveItems(first, grid_->SelEndRow() - first + 1);
    });
}
