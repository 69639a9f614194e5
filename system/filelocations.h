#pragma once
// Where the program keeps its files. Two layouts:
// - portable (a build folder, a copied folder, or any folder with a settings file beside
//   the executable): settings, help and data beside the executable, as always;
// - installed (the executable in PREFIX/bin beside PREFIX/share/filomat, and no settings
//   file beside it): settings in $XDG_CONFIG_HOME/filomat, the program's own data in
//   $XDG_DATA_HOME/filomat, help and shipped data read from PREFIX/share/filomat.
// Nothing is ever written beside an installed executable.
#include <QString>

struct FileLocations {
    bool Installed = false;
    QString ProgramFolder;    // the executable's folder; every folder here ends in '/'
    QString SettingsFile;     // the settings file read and written
    QString DataFolder;       // where the program writes its own data (AUTOTEXT.MDB, saved copies)
    QString SharedDataFolder; // shipped read-only data (the help file, the stock AUTOTEXT.MDB)
    QString HelpFile;
    QString StartFolder;      // where file choosers start
};

// The locations of program `name` ("filomat") whose executable lives in programFolder.
// Reads the environment (XDG_CONFIG_HOME, XDG_DATA_HOME, HOME); creates nothing.
FileLocations ResolveFileLocations(const QString& programFolder, const QString& name);

// The path of data file `fileName` in the data folder. When it is missing there and the
// shipped data has one, the shipped file is first copied in (beside its final name, then
// renamed); a file already there is never replaced. Returns the path whether or not a
// file stands there now.
QString DataFile(const FileLocations& where, const QString& fileName);
