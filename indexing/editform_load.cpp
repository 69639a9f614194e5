// Building the entry window when it loads: the column generated from the table's fields.
#include "editform.h"
#include "filingframe.h"
#include "indexing/databaseform.h"
#include "indexing/filingjournal.h"
#include "indexing/typedlength.h"
#include "shell/accessibility.h"
#include "shell/appstate.h"
#include "shell/ports/imagingport.h"
#include "system/system.h"
#include "system/twips.h"
#include "widgets/dialogs.h"
#include "widgets/imageman.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace {
struct Hourglass {
    bool on = false;
    void Start() {
        System::SetHourglass(true);
        on = true;
    }
    void Stop() {
        if (on) System::SetHourglass(false);
        on = false;
    }
    ~Hourglass() { Stop(); }
};

// Labels stand right-aligned against their boxes; a field name wider than its label
// shows its beginning instead of its end, and whole as the label's tooltip.
void FitFieldName(QLabel* label) {
    const bool fits =
        label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
    label->setAlignment((fits ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    label->setToolTip(fits ? QString() : label->text());
}
} // namespace

void Editform::RefuseNoDatabase() {
    Dialogs().MsgBox(QStringLiteral("Please select the database."), MsgButtons::OK,
                     MsgIcon::Exclamation);
    Databaseform::ShowForm();
}

bool Editform::RunLoadSequence() {
    AppState& app = App();
    app.ImagefileEntryIndex = -1;
    if (app.TableName.isEmpty() || app.DatabaseName.isEmpty()) {
        RefuseNoDatabase();
        return false;
    }
    Session& s = session();
    const Error opened = CatchError([&] {
        auto workspace = app.DefaultWorkspace ? app.DefaultWorkspace : DefaultWorkspace();
        s.editDatabase = workspace->OpenDatabase(app.DatabaseName);
        app.EditTableDef = s.editDatabase->TableDefByName(app.TableName);
    });
    if (opened.number() != 0) {
        RefuseNoDatabase();
        return false;
    }

    Hourglass hourglass;
    hourglass.Start();
    layout_ = ComputeEditLayout(app.EditTableDef->Fields());
    app.EditFieldCount = int16_t(layout_.fieldCount);
    IgnoreErrors([&] {
        binder_.SetDatabaseName(app.DatabaseName);
        binder_.SetRecordSource(app.TableName);
    });
    binder_.UnbindAll();
    for (int i = 0; i < EntryCount; ++i) {
        if (!entries_[i]) continue;
        // Only what an earlier table left is undone: each change tells assistive tools.
        entries_[i]->hide();
        if (!entries_[i]->accessibleName().isEmpty()) entries_[i]->setAccessibleName(QString());
        if (!labels_[i]->text().isEmpty()) labels_[i]->clear();
    }
    for (int i = 0; i < layout_.fieldCount; ++i) {
        const FieldInfo& field = app.EditTableDef->Field(i);
        MakeEntries(i);
        labels_[i]->setText(field.Name);
        // The label names its box for assistive tools. A field name is shown as it is
        // spelt: a name with "&" keeps its "&" rather than becoming an access key.
        LabelControl(labels_[i], entries_[i], field.Name);
        if (field.Name.contains(QLatin1Char('&'))) labels_[i]->setBuddy(nullptr);
        FitFieldName(labels_[i]);
        // The box shows a stored value whole, even one longer than its field; only typing
        // stops at the field's size.
        LimitTyping(entries_[i], layout_.maxLengths[i]);
        binder_.Bind(entries_[i], field.Name);
    }
    app.ImagefileEntryIndex = int16_t(layout_.imagefileIndex);
    if (layout_.imagefileIndex < 0) {
        Dialogs().MsgBox(
            QStringLiteral("There is no 'Imagefile' field in the ") + app.TableName.toUpper() +
            QStringLiteral(" database.  The database table MUST include a field called "
                           "'Imagefile'.  That field will contain the image file path name."));
        hourglass.Stop();
        return false;
    }
    ApplyLayout();

    // A table the binder refuses to edit (no record numbers to address its records by)
    // is said so at once; the window still opens to show the fields.
    const Error refused = CatchError([&] { binder_.Refresh(); });
    if (refused.number() == ErrorNumber::ReadOnlyDatabase)
        Dialogs().MsgBox(refused.text(), MsgButtons::OK, MsgIcon::Exclamation);
    IgnoreErrors([&] { binder_.Recordset().AddNew(); });
    // A filing that a stop of the program cut short is put right and told.
    IgnoreErrors([&] {
        if (auto db = binder_.DatabaseHandle()) FilingJournal::Tell(FilingJournal::Recover(*db));
    });

    QLineEdit* fileNameBox = filing_->Filenamebox();
    fileNameBox->setText(app.FileNameBoxText);
    connect(fileNameBox, &QLineEdit::textChanged, this,
            [](const QString& t) { App().FileNameBoxText = t; });
    ImageMan* image = Imaging().CurrentImageComponent();
    ImagefileBox()->setText(image ? image->Tag() : QString());

    SetWindowSize(layout_.windowWidth(), layout_.windowHeight);
    move(Twips::ToPixels(Twips::ScreenWidth() - 60) - this->width(), Twips::ToPixels(15));
    hourglass.Stop();
    IgnoreErrors([&] { filing_->SetupFromSettings(); });
    return true;
}

void Editform::ApplyLayout() {
    for (int i = 0; i < layout_.fieldCount; ++i) {
        labels_[i]->show();
        QLineEdit* box = entries_[i];
        box->resize(Twips::ToPixels(layout_.boxWidths[i]), box->height());
        box->show();
    }
    const int w = layout_.columnWidth;
    const QRect outer = picture2_->geometry();
    picture1_->setGeometry(0, 0, Twips::ToPixels(w), Twips::ToPixels(12000));
    picture2_->setGeometry(outer.x(), outer.y(), Twips::ToPixels(w),
                           Twips::ToPixels(layout_.outerPanelHeight));
    if (!layout_.scrollBar) {
        vscroll_->hide();
    } else {
        vscroll_->setGeometry(Twips::ToPixels(w + 30), outer.y(), vscroll_->sizeHint().width(),
                              Twips::ToPixels(4935));
        vscroll_->show();
    }
}
