#pragma once
// The one process-wide record of shared state through which the windows talk to
// each other. Fields keep their declared order and names; Integer fields are
// int16_t, Single fields float.
#include "system/filelocations.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class Workspace;
class Database;
class TableDef;
class TableCursor;
class QueryCursor;
class frmImage;

struct AppState {
    float ZoomFactor = 0;
    std::array<QString, 15> FileTypeNames;
    QVector<int16_t> ImageSlotFree; // first index 1 (element 0 unused): -1 free, 0 in use
    QVector<frmImage*>
        ImageWindows; // first index 1 (element 0 unused); objects outlive their windows
    frmImage* CurrentImage = nullptr;
    QString CurrentImageFile;
    int16_t ImagefileEntryIndex = 0;
    int16_t ImagefileColumn = 0;
    QString MouseMode; // "", "zoom", "copy", "blankout"
    QString PageStatusText;
    int16_t StartupWidth = 0;             // twips; also set by the image window's Set Window Size
    int16_t StartupHeight = 0;            // twips
    std::array<float, 4> LastSelection{}; // left, top, right, bottom in image pixels
    int16_t DisplayColorBits = 0;
    int16_t NewFrameMethod = 0;
    std::shared_ptr<Workspace> DefaultWorkspace;
    std::shared_ptr<Database> SelectionDatabase; // the database selection window
    std::shared_ptr<TableDef> SelectionTableDef; // the database selection window
    std::shared_ptr<TableDef> EditTableDef;      // the entry window
    std::shared_ptr<TableDef> QueryTableDef;     // the Search Lite window
    int16_t EditFieldCount = 0;
    QString DatabaseDirectory; // ends in the separator
    QStringList CloneValues;
    QString DestFileType;
    QString DestDirectory; // held with one trailing separator
    QString FileNameBoxText;
    QString AppTitle;
    QString AppDate;
    std::shared_ptr<TableCursor> AutoTextRecordset;
    std::shared_ptr<Database> AutoTextDatabase;
    int16_t AutoTextOpen = 0;
    QStringList RepeatValues;
    QStringList TemplateValues;
    QString AppPath; // ends in the separator
    FileLocations Locations; // settings, data and help: beside AppPath or the user's folders
    int16_t KeyScrollX = 0;
    int16_t KeyScrollY = 0;
    QString IniFile;
    float WidthSetting = 0;
    float HeightSetting = 0;
    int16_t WindowStateSetting = 0;
    float MagnificationSetting = 0;
    int16_t StartupWindow = 0;
    QString MagnificationListText;
    QString OptionsText;
    std::array<std::optional<double>, 10> MagnificationList; // an empty slot holds no value
    float PrintOffsetLeft = 0;
    float PrintOffsetTop = 0;
    QString ScannerDevice;
    QString DriveSubstitution;
    int16_t DestFileTypeIndex = 0;
    QString DriveSubstitutionSetting;
    QString FixedPath;
    int16_t ScaleMethod = 0;
    QString DatabaseName;
    QString TableName;
    int16_t RecordCommandFailed = 0;
    QString LastImagePath;
    int16_t Magnification = 0;
    int16_t NoDatabaseWarning = 0;
    std::shared_ptr<Database> QueryDatabase;
    std::shared_ptr<QueryCursor> QueryRecordset;
    std::array<std::array<int16_t, 100>, 2> QueryFieldInfo{}; // [0][i] type code, [1][i] size
    std::array<QString, 2> QueryCriteria;

    // Not fields of the record but reachable from every window like them.
    frmImage* DefaultImageWindow = nullptr; // carries slot number 1 without being in ImageWindows
    QString HelpFile;                       // AppPath + base name + ".html"
    QWidget* MainWindow = nullptr;          // MDIForm1

    // Each loaded window by name ("Editform", "Litesearch", "Databaseform", "Savedirform",
    // "SetupForm", "Support", "Openfile", ...), kept through shell/forms.h. The operations
    // one window asks of another go through the typed ports of shell/ports/.
    QMap<QString, QPointer<QWidget>> Forms;
    // The loaded window of that name, or nullptr.
    QWidget* Form(const QString& name) const;
    // Closes and deletes a loaded window ("unloads" it) so that it rebuilds when next shown.
    void Unload(const QString& name);
};

// The one instance.
AppState& App();
// Replaces the instance with a freshly zeroed one (tests).
void ResetAppState();
