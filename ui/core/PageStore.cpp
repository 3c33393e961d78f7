/*
 * Keeps the pages in one vector in creation order and finds them by scanning for the layoutId, so
 * a page's position may shift on a removal while its id stays good. A page counts as stale while a
 * revision it last saw is lower than the current one, until MarkCurrent copies the current pair
 * into it. ResetInteraction ends drags through StopDrag, so the fields of a drag are cleared in
 * one place.
 */
#include "ui/core/PageStore.h"

#include <algorithm>

const LayoutPage* PageStore::Find(std::int32_t layoutId) const
{
    for (const LayoutPage& page : pages_)
        if (page.layoutId == layoutId)
            return &page;
    return nullptr;
}

LayoutPage* PageStore::FindMutable(std::int32_t layoutId)
{
    for (LayoutPage& page : pages_)
        if (page.layoutId == layoutId)
            return &page;
    return nullptr;
}

LayoutPage& PageStore::AddPage()
{
    LayoutPage& page = pages_.emplace_back();
    // The id is taken before the step: the first page gets 1 and NextLayoutId then answers 2.
    page.layoutId = nextLayoutId_++;
    return page;
}

bool PageStore::Remove(std::int32_t layoutId)
{
    return std::erase_if(pages_, [layoutId](const LayoutPage& p) { return p.layoutId == layoutId; }) > 0;
}

// Ask before Remove: once the page is gone its id is not found and the answer is -1.
std::int32_t PageStore::NeighbourOf(std::int32_t layoutId) const
{
    const auto at = std::find_if(pages_.begin(), pages_.end(),
                                 [layoutId](const LayoutPage& p) { return p.layoutId == layoutId; });
    // With a single page, index - 1 below would wrap around from 0.
    if (at == pages_.end() || pages_.size() < 2)
        return -1;
    const auto index = static_cast<std::size_t>(at - pages_.begin());
    // With ids 1, 2, 3 in the list, 2 gives 3 and the last one, 3, gives 2.
    return pages_[index + 1 < pages_.size() ? index + 1 : index - 1].layoutId;
}

bool PageStore::MasterdataStale(const PageDocument& page, GlobalRevisions now)
{
    // Molds of the page's own (a scheduler handoff's) are never swapped for the masterdata's rows.
    return !page.moldsOwn && page.masterdataRevisionSeen < now.masterdata;
}

bool PageStore::SettingsStale(const PageDocument& page, GlobalRevisions now)
{
    return page.settingsRevisionSeen < now.settings;
}

bool PageStore::IsStale(const PageDocument& page, GlobalRevisions now)
{
    return MasterdataStale(page, now) || SettingsStale(page, now);
}

void PageStore::MarkCurrent(PageDocument& page, GlobalRevisions now)
{
    page.masterdataRevisionSeen = now.masterdata;
    page.settingsRevisionSeen = now.settings;
}

bool PageStore::AnyPlaying() const
{
    return std::any_of(pages_.begin(), pages_.end(), [](const LayoutPage& p) { return p.simPlaying; });
}

void PageStore::StopDrag(PageInteraction& page)
{
    page.dragActive = false;
    page.dragSpider.reset();
    page.dragOrigin = PlacedMold{.moldIndex = -1};
    page.hasDragOrigin = false;
    page.cameraDragging = false;
}

void PageStore::ResetInteraction(LayoutPage& page)
{
    page.selectedRectIndex = -1;
    page.viewShownCount = 0;
    StopDrag(page);
    page.simPlaying = false;
    page.simMajorDeg = 0;
    page.simMinorDeg = 0;
}
