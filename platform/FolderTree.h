#pragma once
// Folder trees measured and removed without following symbolic links: a link inside a tree is
// counted and removed as the link itself, never what it points to, and every folder is opened
// relative to its parent with O_NOFOLLOW, so a folder swapped for a link while the walk runs is
// never entered.

#include <cstdint>
#include <string>

namespace platform {

// The bytes of every entry in the folder's tree (files, links and folders themselves, as lstat
// reports them). Nothing for a path that is no folder (a link to one included); entries that
// cannot be examined count as 0.
std::uint64_t FolderTreeBytes(const std::string& path);

// Removes the folder and everything in it. A path whose last component is a link, or no folder,
// is left alone and gives false. False with a short English reason when anything could not be
// removed (the rest is removed all the same).
bool RemoveFolderTree(const std::string& path, std::string* error = nullptr);

}  // namespace platform
