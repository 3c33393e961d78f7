#pragma once
// The tags the toolbar's commands and the page's edit buttons are known by.

#include <cstdint>
#include <optional>

// The tags of the toolbar's page and masterdata commands.
enum class ToolbarTag : std::int32_t {
    None = 0,
    Undo = 101,
    Redo = 102,
    Rotate = 103,
    Reload = 104,
    SaveMaster = 105,
    ToUpper = 108,
    ToLower = 109,
    Reset3d = 201,
    Sim = 202,
    Stop = 203,
    Step = 204,
};

// The file commands carry no tag; they are named apart.
enum class ToolbarFileCommand : std::int32_t { None, New, Close, Save, Open };

// The page's own edit buttons that To Upper, To Lower and Rotate forward to. The values are the
// buttons' tags, which a sender of kind PageButton carries as its index.
enum class PageButtonTag : std::int32_t {
    ToUpper = 5,
    ToLower = 6,
    Rotate = 7,
};

// The page button a sender's index names; none for any other index.
constexpr std::optional<PageButtonTag> PageButtonTagFromIndex(std::int32_t index)
{
    for (const PageButtonTag tag : {PageButtonTag::ToUpper, PageButtonTag::ToLower, PageButtonTag::Rotate})
        if (index == static_cast<std::int32_t>(tag))
            return tag;
    return std::nullopt;
}
