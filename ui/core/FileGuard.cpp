#include "ui/core/FileGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// As long as the workbook layer waits for another program's write of the same file.
constexpr int kLockWaitMs = 5000;

using T = FileGuardText;

constexpr UiTextRow<FileGuardText> kRows[] = {
    {T::Changed,
     {u"%1 在本程序读取后已被其他程序修改，未覆盖。",
      u"%1 was changed by another program since this program read it; it was not overwritten."}},
    {T::OverwriteQuestion,
     {u"%1 在本程序读取后已被其他程序修改。\n\n覆盖其他程序的更改吗？",
      u"%1 was changed by another program since this program read it.\n\nOverwrite the other program's "
      u"changes?"}},
    {T::Busy,
     {u"%1 正在被其他程序写入，未保存。", u"%1 is being written by another program; nothing was saved."}},
};
static_assert(IsUiTextTable(kRows, T::Busy));

}  // namespace

template <>
std::span<const UiTextRow<FileGuardText>> UiTextTable<FileGuardText>()
{
    return kRows;
}

std::string FileGuard::Key(const QString& path)
{
    if (path.isEmpty())
        return {};
    // The file that is really written: folder links resolved, then a link at the name followed, as
    // the workbook layer's replacement does.
    const QFileInfo info(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString absolute =
        folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
    const std::string given = QFile::encodeName(absolute).toStdString();
    const std::string resolved = platform::ResolveFileLinks(given);
    return resolved.empty() ? given : resolved;
}

platform::FileIdentity FileGuard::Identify(const QString& path)
{
    return platform::ReadFileIdentity(Key(path));
}

void FileGuard::Remember(const QString& path)
{
    const std::string key = Key(path);
    if (!key.empty())
        read_[key] = platform::ReadFileIdentity(key);
}

void FileGuard::Remember(const QString& path, const platform::FileIdentity& before)
{
    const std::string key = Key(path);
    if (!key.empty())
        read_[key] = before;
}

bool FileGuard::ChangedSinceRead(const QString& path) const
{
    const std::string key = Key(path);
    const auto known = read_.find(key);
    return known != read_.end() && platform::ReadFileIdentity(key) != known->second;
}

GuardedSave FileGuard::Save(const QString& path, ChangedFile changed, const std::function<bool()>& save)
{
    const std::string key = Key(path);
    if (key.empty())
        return save() ? GuardedSave::Saved : GuardedSave::Failed;
    // The workbook layer takes the same lock again for its replacement, named as it names it: within
    // one program it is shared, so the check and the replacement are one stretch no other program's
    // save enters.
    const std::string given = QFile::encodeName(path).toStdString();
    const std::string resolved = platform::ResolveFileLinks(given);
    platform::FileWriteLock lock;
    if (lock.Acquire(resolved.empty() ? given : resolved, kLockWaitMs)
        == platform::FileWriteLock::Result::Busy)
        return GuardedSave::Busy;
    const auto known = read_.find(key);
    if (changed == ChangedFile::Refuse && known != read_.end()
        && platform::ReadFileIdentity(key) != known->second)
        return GuardedSave::Changed;
    if (!save())
        return GuardedSave::Failed;
    read_[key] = platform::ReadFileIdentity(key);
    return GuardedSave::Saved;
}
