/*
 * Both public calls open the parent of the given path, then the last component relative to that
 * descriptor, and recurse from there with one walker. ForEachEntry lists a folder and hands each
 * entry to a visitor, which either adds up sizes or unlinks. Descriptors pass downwards: whoever
 * opens a subfolder gives it to BytesOf or EmptyFolder, and the walker closes it. One descriptor
 * stays open for each level of depth during the walk.
 */
#include "platform/FolderTree.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens a folder below a parent descriptor; -1 for a link or anything else than a folder.
int OpenFolderAt(int parent, const char* name)
{
    return ::openat(parent, name, kFolderOpenFlags);
}

// Calls visit(parentFd, name, stat) for each entry of the open folder; the descriptor is consumed.
template <class Visit>
void ForEachEntry(int folder, Visit visit)
{
    // On success the stream owns the descriptor and closedir releases it; on failure it is still
    // ours to close.
    DIR* dir = ::fdopendir(folder);
    if (!dir) {
        ::close(folder);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st {};
        // An entry that vanished since readdir is skipped. When emptying, one that is still there
        // makes the later removal of its folder fail as not empty.
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // The visitor only borrows this descriptor and must not close it.
        visit(::dirfd(dir), name, st);
    }
    ::closedir(dir);
}

std::uint64_t BytesOf(int folder)
{
    std::uint64_t total = 0;
    ForEachEntry(folder, [&total](int parent, const char* name, const struct stat& st) {
        // A subfolder's own size is added here, by its parent's walk, so BytesOf leaves out the
        // folder it was given.
        total += static_cast<std::uint64_t>(st.st_size > 0 ? st.st_size : 0);
        if (S_ISDIR(st.st_mode)) {
            const int sub = OpenFolderAt(parent, name);
            if (sub >= 0)
                total += BytesOf(sub);
        }
    });
    return total;
}

// Empties the open folder; false (with errno's text in error) when an entry stayed.
bool EmptyFolder(int folder, std::string& error)
{
    bool ok = true;
    ForEachEntry(folder, [&](int parent, const char* name, const struct stat& st) {
        if (S_ISDIR(st.st_mode)) {
            const int sub = OpenFolderAt(parent, name);
            if (sub < 0 || !EmptyFolder(sub, error)) {
                ok = false;
                if (sub < 0)
                    error = std::strerror(errno);
                // Leaves only this entry; its siblings are still visited. Trying to remove the
                // unemptied folder would replace the real reason with "not empty".
                return;
            }
        }
        if (::unlinkat(parent, name, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0) {
            ok = false;
            error = std::strerror(errno);
        }
    });
    return ok;
}

// The folder's parent, opened, and its last component.
int OpenParent(const std::string& path, std::string& name)
{
    // A path ending in a slash, such as "a/b/", has an empty filename, which both callers turn
    // down.
    const std::filesystem::path p(path);
    name = p.filename().string();
    const std::string parent = p.has_parent_path() ? p.parent_path().string() : std::string(".");
    return ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

std::uint64_t FolderTreeBytes(const std::string& path)
{
    std::string name;
    const int parent = OpenParent(path, name);
    if (parent < 0)
        return 0;
    struct stat st {};
    std::uint64_t total = 0;
    if (!name.empty() && ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISDIR(st.st_mode)) {
        const int folder = OpenFolderAt(parent, name.c_str());
        // The top folder has no parent walk to count it: 4096 for itself plus a 100-byte file
        // gives 4196.
        if (folder >= 0)
            total = static_cast<std::uint64_t>(st.st_size) + BytesOf(folder);
    }
    ::close(parent);
    return total;
}

bool RemoveFolderTree(const std::string& path, std::string* error)
{
    std::string name;
    std::string why;
    const int parent = OpenParent(path, name);
    // Refused before anything is emptied.
    if (parent < 0 || name.empty() || name == "." || name == "..") {
        if (parent >= 0)
            ::close(parent);
        if (error)
            *error = "cannot open the parent folder";
        return false;
    }
    const int folder = OpenFolderAt(parent, name.c_str());
    bool ok = folder >= 0;
    // Opening a link with these flags can give either errno, depending on the system.
    if (!ok)
        why = errno == ELOOP || errno == ENOTDIR ? "not a folder" : std::strerror(errno);
    else if (!EmptyFolder(folder, why))
        ok = false;
    if (ok && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) {
        ok = false;
        why = std::strerror(errno);
    }
    ::close(parent);
    if (!ok && error)
        *error = why;
    return ok;
}

}  // namespace platform
