#pragma once
// The layout pages of the window and their ids. The rules a page's interaction must keep (a drag
// ends whole, a reset stops what runs) are written here once; the parts change a page's drag, selection and simulation through them.

#include "ui/core/LayoutPage.h"

#include <cstdint>
#include <span>
#include <vector>

// The revisions of the global data a page copies, as their owners hold them now.
struct GlobalRevisions {
    std::int32_t masterdata = 0;
    std::int32_t settings = 0;
};

class PageStore {
public:
    using const_iterator = std::vector<LayoutPage>::const_iterator;

    // In order of creation. Find a page by its layoutId in each call and hold no reference or
    // pointer across calls that add or close pages.
    const_iterator begin() const { return pages_.begin(); }
    const_iterator end() const { return pages_.end(); }
    std::size_t size() const { return pages_.size(); }
    bool empty() const { return pages_.empty(); }
    const LayoutPage& operator[](std::size_t index) const { return pages_[index]; }
    std::span<const LayoutPage> All() const { return pages_; }

    // Null when no page has the id.
    const LayoutPage* Find(std::int32_t layoutId) const;
    LayoutPage* FindMutable(std::int32_t layoutId);
    // Every page, for a change each of them takes (a camera drag ending, a timer tick).
    std::vector<LayoutPage>& MutableAll() { return pages_; }

    // The id the next page gets; ids are never reused.
    std::int32_t NextLayoutId() const { return nextLayoutId_; }
    // A new blank page with the next id, last in the list.
    LayoutPage& AddPage();
    // Removes the page; false when no page has the id.
    bool Remove(std::int32_t layoutId);
    // The page after the given one in the list, else the one before; -1 when it is the only one.
    std::int32_t NeighbourOf(std::int32_t layoutId) const;

    // Whether the page copied older masterdata or settings than their owners hold, and is offered
    // them. A page whose molds are its own takes no masterdata.
    static bool MasterdataStale(const PageDocument& page, GlobalRevisions now);
    static bool SettingsStale(const PageDocument& page, GlobalRevisions now);
    static bool IsStale(const PageDocument& page, GlobalRevisions now);
    // The page now holds the current revisions of both.
    static void MarkCurrent(PageDocument& page, GlobalRevisions now);

    // Whether some page's simulation plays: the animation timer runs exactly then.
    bool AnyPlaying() const;

    // Ends the copy drag and the camera drag in progress, so a later button release moves and
    // logs nothing.
    static void StopDrag(PageInteraction& page);
    // A fresh start of the page's interaction: no selection, no drag, the simulation stopped and
    // turned back to its start, the 3D pane's copies counted again.
    static void ResetInteraction(LayoutPage& page);

private:
    std::vector<LayoutPage> pages_;
    std::int32_t nextLayoutId_ = 1;
};
