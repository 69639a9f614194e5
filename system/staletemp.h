#pragma once
// Our hidden temporary files beside a file being replaced. Every writer builds the new
// file under a hidden name beside its target that carries the writing process's id; a
// process killed while writing leaves it behind. The next write to the same target
// removes those whose process is gone (never one of a running process, ours included).
#include <QDateTime>
#include <QString>
#include <QStringList>

// A hidden name beside target for this process: ".~" + stem + "-" + pid + "-" + tag +
// the target's extension, in the target's folder.
QString HiddenTemporaryName(const QString& target, const QString& tag);

// The hidden temporaries beside target whose writing process is no longer running
// (WriterRuns, at the file's last change): those
// named by HiddenTemporaryName, those of the image codecs ("." + name + "." + pid + "-" +
// n + ".tmp"), and the codecs' temporaries of a hidden temporary; and the hidden names
// without a process id that filing wrote before (".~" + stem + "-" + tag + extension) once
// they have not changed for an hour.
QStringList StaleTemporaries(const QString& target);

// Removes StaleTemporaries(target); returns how many were removed.
int RemoveStaleTemporaries(const QString& target);

// Private working folders in the system's temporary folder (QDir::tempPath()) carry their
// process's id too: ".filomat-" + tag + "-" + pid + "-" + six characters. This is the
// QTemporaryDir template of one for this process.
QString PrivateFolderTemplate(const QString& tag);
// Removes the private folders of tag, ours by name and owner, whose process is no longer
// running (WriterRuns, at the folder's last change); returns how many were removed.
int RemoveStalePrivateFolders(const QString& tag);

// True when a process of this id runs (or may run: one we may not signal counts as running).
bool ProcessRuns(qint64 pid);
// True when the process that wrote at wroteAt may still run: a process of this id runs and
// started no later than then (one started after it, after a restart of the machine say,
// only took the number over).
bool WriterRuns(qint64 pid, const QDateTime& wroteAt);
