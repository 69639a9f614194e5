#pragma once
// Ways to make writing or deleting a file fail, for the tests of what such failures leave.
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

// Limits the size of files this process may write, for the length of a scope: a write
// beyond it fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes) {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
};

// Marks a file or folder immutable (root on ext4 and the like); false when that cannot be
// done here. An immutable folder takes no new entry and loses none.
inline bool SetImmutable(const QString& path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Makes a folder take no new file for the length of a scope, the folder around it left
// as it is: the folder is marked immutable where that can be done (root), else made
// read-only (enforced for any user but root). ok() is false when neither holds here; the
// test then skips.
class LockedFolder {
public:
    explicit LockedFolder(const QString& folder) : folder_(folder) {
        immutable_ = SetImmutable(folder_, true);
        if (!immutable_) QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner);
        ok_ = immutable_ || ::access(QFile::encodeName(folder_).constData(), W_OK) != 0;
    }
    ~LockedFolder() {
        if (immutable_)
            SetImmutable(folder_, false);
        else
            QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;
    bool ok() const { return ok_; }

private:
    QString folder_;
    bool immutable_ = false, ok_ = false;
};

// Makes a file impossible to delete or replace for the length of a scope: the file is
// marked immutable where the file system and our privileges allow it (root on ext4),
// else its folder is made read-only (enforced for any other user), which also refuses
// every other new file in that folder. For a folder that must take no new file while the
// one around it stays writable, use LockedFolder. ok() is false when neither holds here;
// the test then skips.

class Undeletable {
public:
    explicit Undeletable(const QString& path)
        : path_(path), folder_(QFileInfo(path).absolutePath()) {
        if (SetImmutable(path_, true)) {
            immutable_ = true;
        } else {
            QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner);
            folderLocked_ = true;
        }
        // Whatever was done, it counts only when the file really cannot be removed now.
        ok_ = ::access(QFile::encodeName(folder_).constData(), W_OK) != 0 || immutable_;
    }
    ~Undeletable() {
        if (immutable_) SetImmutable(path_, false);
        if (folderLocked_)
            QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    Undeletable(const Undeletable&) = delete;
    Undeletable& operator=(const Undeletable&) = delete;
    bool ok() const { return ok_; }

private:
    QString path_, folder_;
    bool immutable_ = false, folderLocked_ = false, ok_ = false;
};
