#pragma once
// Database selection on a Jet (Access) file: the offer to convert it into a new archive,
// the new file's name, the conversion with a progress dialog and its report.
#include <QString>

class QWidget;

// True when the file is a Jet (or ACE) database rather than an archive.
bool IsJetFile(const QString& path);
// Asks, converts and shows the report; returns the new archive's path, or "" when the
// user declines or cancels. Throws Error when the conversion fails (nothing is written).
QString OfferJetConversion(const QString& path, QWidget* parent);
