/*
 * Loads the program's settings from the ini file into the shared AppState. Small helpers read one
 * entry each, passing a default text and a buffer length along with the key, and LoadSettings
 * stores the results field by field. The start-up size and the magnification list are worked out
 * last, from values already stored in AppState, so those reads have to come first. App().IniFile
 * must be set before the call.
 */
#include "loadsettings.h"

#include "system/numbers.h"
#include "system/profile.h"
#include "system/twips.h"
#include "shell/appstate.h"

namespace {
double number(const QString& section, const QString& key, const char* defaultValue,
              int bufferLength) {
    return Profile::ReadNumber(section, key, QLatin1String(defaultValue), bufferLength,
                               App().IniFile);
}
int16_t rounded(const QString& section, const QString& key, const char* defaultValue,
                int bufferLength) {
    return RoundToInt16OrZero(number(section, key, defaultValue, bufferLength));
}
QString text(const QString& section, const QString& key, const char* defaultValue,
             int bufferLength) {
    return Profile::ReadText(section, key, QLatin1String(defaultValue), bufferLength,
                             App().IniFile);
}

// A setting above 2 and up to 100 is a percentage of the screen less a margin; anything
// else is twips as it stands.
int16_t windowSize(float setting, double screenTwips, double margin) {
    double v = setting;
    // 2 itself is still taken as twips, 100 as a percentage. With a setting of 90, a screen 15360
    // twips high and a margin of 1020, the size is 15360 * 90 / 100 - 1020 = 12804.
    if (v > 2 && v <= 100) v = screenTwips * v / 100 - margin;
    return RoundToInt16OrZero(v);
}

void parseMagnificationList(const QString& listText, std::array<std::optional<double>, 10>& list) {
    list.fill(std::nullopt);
    // Two characters or fewer count as no list, so "48" alone gives the six defaults, while "100"
    // becomes a list of one.
    if (listText.trimmed().size() <= 2) {
        const double defaults[] = {32, 48, 96, 150, 200, 300};
        for (int i = 0; i < 6; ++i)
            list[i] = defaults[i];
        return;
    }
    QString rest = listText;
    int n = 0;
    while (!rest.isEmpty() && rest[0] != QChar(0)) {
        qsizetype comma = rest.indexOf(QLatin1Char(','));
        if (comma < 0) {
            double last = LeadingNumber(rest);
            // A last entry of 0 leaves its slot empty, while a piece before a comma is stored
            // whatever its value.
            if (last != 0 && n < 10) list[n] = last;
            break;
        }
        if (n < 10) list[n] = LeadingNumber(rest.left(comma)); // values past the tenth are dropped
        ++n;
        rest = rest.mid(comma + 1);
    }
}
} // namespace

void LoadSettings() {
    AppState& a = App();
    const QString windows = QStringLiteral("Windows");
    a.WidthSetting = float(number(windows, "Width", "75", 5));
    a.HeightSetting = float(number(windows, "Height", "90", 5));
    a.WindowStateSetting = rounded(windows, "State", "2", 5);
    a.MagnificationSetting = float(number(windows, "Magnification", "48", 5));
    a.StartupWindow = rounded(windows, "Startup", "", 20);

    a.MagnificationListText = text(windows, "MagnificationList", "32,48,96,150,200,300", 100);
    // Lower-cased once here, so code that searches it must look for lower-case words.
    a.OptionsText = text(windows, "Options", "", 100).toLower();

    a.ScaleMethod = rounded(windows, "ScaleMethod", "3", 5);
    a.NewFrameMethod = rounded(windows, "NewFrameMethod", "0", 5);

    a.PrintOffsetLeft = float(number("Print", "LeftOffset", "0", 5));
    a.PrintOffsetTop = float(number("Print", "TopOffset", "0", 5));

    a.DriveSubstitution = text("Database", "Substitution", "", 50);
    a.DriveSubstitutionSetting = a.DriveSubstitution;
    a.FixedPath = text("Database", "FixedPath", "", 100);
    a.ScannerDevice = text("Scanner", "Device", "", 100);

    a.StartupWidth = windowSize(a.WidthSetting, Twips::ScreenWidth(), 60);
    a.StartupHeight = windowSize(a.HeightSetting, Twips::ScreenHeight(), 1020);

    parseMagnificationList(a.MagnificationListText, a.MagnificationList);
}
