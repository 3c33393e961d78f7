#pragma once
// Where a session bundle lives: a fresh private folder (mode 0700) named after the session id,
// and the lock its running program holds on it.

#include <QString>
#include <QStringList>

#include <optional>

struct BundleFolder {
    QString path;
    QString sessionId;  // the id asked for, with "_2", "_3", ... when a bundle of it existed
};

// "<base>/<id>_日志" in the first base that can hold it: the base is created with its missing
// parents, then the bundle folder with mkdir, which never reuses an existing folder (two runs
// started in the same millisecond get two folders). Empty when no base can hold one.
std::optional<BundleFolder> CreateBundleFolder(const QStringList& bases, const QString& sessionId);

// Creates the folder and its missing parents, each new one with mode 0700. True when the path
// is a folder afterwards.
bool MakePrivateFolderPath(const QString& path);

// Creates one folder with mode 0700; false with errno set when it cannot (also when it exists).
bool MakePrivateFolder(const QString& path);

// The file inside a bundle that its running program holds locked (flock) for its life.
inline const QString kBundleLockFileName = QStringLiteral("session.lock");

// A lock on a bundle: held by the program that writes the bundle, and taken by a retention
// before it removes one, so a bundle in use by another running program is never removed. The
// lock goes with the open file, so it ends when the program does, however it ends.
class BundleLock {
public:
    BundleLock() = default;
    ~BundleLock() { Release(); }
    BundleLock(const BundleLock&) = delete;
    BundleLock& operator=(const BundleLock&) = delete;

    // Creates the lock file in a new bundle and holds it; false when it could not.
    bool HoldNew(const QString& bundlePath);
    // Takes the lock of an existing bundle; false while another open file holds it. A bundle
    // without a lock file (or with anything but a regular file there) is free.
    bool TryTake(const QString& bundlePath);
    void Release();

private:
    int fd_ = -1;
};
