#pragma once
// Where a session bundle lives: a fresh private folder (mode 0700) named after the session id.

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
