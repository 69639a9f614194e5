#pragma once
// Replacing a file in one step. The new contents are written to a hidden file beside the
// target (".NAME.PID-N.tmp", PID the writing process), flushed to the disk, checked by the
// caller and only then renamed over the target, whose folder is flushed too. Any failure
// before the rename leaves the target byte for byte as it was and removes the temporary
// file. A process killed while writing leaves its temporary file behind: the next write
// to the same target removes every such file whose owner process is gone
// (RemoveStaleTemporaries of system/staletemp.h, which knows every hidden name of ours).
//
// Every writer of the program that replaces or creates a whole file goes through this.
#include <QByteArray>
#include <QString>
#include <functional>

namespace AtomicFile {

// How a failure is reported: err is the errno (or EIO), reason a readable text such as
// "No space left on device". The handler should throw; when it returns, the default
// Error below is thrown. The default: Error 53/76/70/61/75 by errno ("File not found",
// "Path not found", "Permission denied", "Disk full", "Path/File access error"), with the
// target's name: "Permission denied: /srv/a.tif".
using Failure = std::function<void(int err, const QString& reason)>;
[[noreturn]] void Fail(const QString& target, int err, const QString& reason, const Failure& how);

enum class Mode {
    Replace,  // the target may exist and is replaced
    CreateNew // the target must not exist when the new file takes its place
};

// Writing a new version of target. The constructor removes the stale temporary files of
// target and creates this writer's temporary file (empty, with the target's permission
// bits when it exists); the caller writes it through path(), by any means (a library that
// opens the file by name is fine). Commit finishes the job; a Pending destroyed without
// a successful Commit removes its temporary file. A link as target is followed: the file
// it names is replaced and the link stays.
class Pending {
public:
    explicit Pending(const QString& target, Failure onFailure = {}, Mode mode = Mode::Replace);
    ~Pending();
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;

    const QString& path() const { return temp_; }
    const QString& target() const { return target_; }

    // Flushes the temporary file, runs check on it (it throws when the contents are not
    // what was meant; the exception passes on), runs beforeRename (the last step that may
    // still refuse), renames the file over the target and flushes the folder.
    void Commit(const std::function<void(const QString& temp)>& check = {},
                const std::function<void()>& beforeRename = {});
    // Removes the temporary file now; the target stays as it was.
    void Discard();

private:
    QString target_, temp_;
    Failure onFailure_;
    Mode mode_;
    bool done_ = false;
};

// The whole job in one call: write(temp) writes the new contents, check(temp) reads them
// back and throws when they are wrong.
void Replace(const QString& target, const std::function<void(const QString& temp)>& write,
             const std::function<void(const QString& temp)>& check = {}, Failure onFailure = {},
             Mode mode = Mode::Replace);
// Target gets exactly bytes (read back and compared before the rename).
void ReplaceWithBytes(const QString& target, const QByteArray& bytes, Failure onFailure = {});
// Target gets a copy of source (compared with the source before the rename).
void ReplaceWithCopy(const QString& source, const QString& target, Failure onFailure = {});

// True when the two files hold the same bytes.
bool SameContents(const QString& a, const QString& b);

} // namespace AtomicFile
