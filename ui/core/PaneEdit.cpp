/*
 * Maps a 2D pane to the placement list behind it, finds copies in such a list by pixel or by
 * distance, and carries a selected copy from one layout state to another. Copies are told apart by
 * field values alone, so the history comparison and FollowCopy both rest on IsPlacementChanged.
 * FollowCopy looks for an equal copy in the same pane first and then for the nearest copy that
 * just the later state holds. An index found here is valid for the list it was found in, not for a
 * later state of that list.
 */
#include "ui/core/PaneEdit.h"

#include "model/PlacementRules.h"
#include "ui/core/PageEditTexts.h"

#include <algorithm>
#include <array>
#include <limits>

const std::vector<PlacedMold>* PanePlacements(const LayoutResult& result, ViewPane pane)
{
    const std::optional<SpiderSide> side = SpiderOfPane(pane);
    return side ? &SpiderPlacements(result, *side) : nullptr;
}

std::vector<PlacedMold>* MutablePanePlacements(LayoutResult& result, ViewPane pane)
{
    const std::optional<SpiderSide> side = SpiderOfPane(pane);
    const bool dual = IsDualSpiderResult(result);
    // A result that is not dual keeps its copies in singlePlacements, so the upper pane edits that
    // list. The lower pane of such a result has nothing to edit and gives null, which a caller
    // must check for as it does for the 3D pane.
    if (side == SpiderSide::Upper)
        return dual ? &result.upperPlacements : &result.singlePlacements;
    if (side == SpiderSide::Lower && dual)
        return &result.lowerPlacements;
    return nullptr;
}

std::int32_t HitTestPlacements(const std::vector<PlacedMold>& copies, const Pane2dGeometry& geometry,
                               float px, float py)
{
    // Walks from the last index down, so the later copy wins where boxes overlap. The index is
    // tested before it is decremented: three copies are visited as 2, 1, 0, and an empty list
    // never enters the body.
    for (std::size_t i = copies.size(); i-- > 0;) {
        const QRectF box = geometry.FootprintBox(copies[i]);
        if (px >= box.left() && px <= box.right() && py >= box.top() && py <= box.bottom())
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool IsPlacementChanged(const PlacedMold& a, const PlacedMold& b)
{
    // The comparison is exact, without tolerance: the smallest move or resize makes a copy a
    // changed one.
    return a.moldIndex != b.moldIndex || a.x != b.x || a.y != b.y || a.width != b.width || a.depth != b.depth
           || a.rotated != b.rotated;
}

namespace {

bool SameCopies(const std::vector<PlacedMold>& a, const std::vector<PlacedMold>& b)
{
    // Passing both end iterators makes lists of different length unequal instead of reading past
    // the shorter one. Order counts too: the same copies in another order are another state.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const PlacedMold& x, const PlacedMold& y) { return !IsPlacementChanged(x, y); });
}

}  // namespace

bool IsSameEditState(const LayoutResult& a, const LayoutResult& b)
{
    return a.offsetArmRiserHeight == b.offsetArmRiserHeight
           && SameCopies(UpperOrSinglePlacements(a), UpperOrSinglePlacements(b))
           && SameCopies(LowerPlacements(a), LowerPlacements(b));
}

std::int32_t FindNearestPlacement(const std::vector<PlacedMold>& copies, std::int32_t moldIndex,
                                  const PlacedMold& from)
{
    std::int32_t best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (copies[i].moldIndex != moldIndex)
            continue;
        const double dx = static_cast<double>(copies[i].x - from.x);
        const double dy = static_cast<double>(copies[i].y - from.y);
        // The square root is left out because only the order of distances matters: offsets 3 and 4
        // give 25, which beats 6 and 0 with 36. Squaring in double keeps large offsets from
        // overflowing an integer.
        const double distance = dx * dx + dy * dy;
        // Strictly less, so of two copies equally far away the one with the lower index stays the
        // answer.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<std::int32_t>(i);
        }
    }
    return best;
}

namespace {

bool HoldsCopy(const std::vector<PlacedMold>& copies, const PlacedMold& copy)
{
    return std::any_of(copies.begin(), copies.end(),
                       [&copy](const PlacedMold& c) { return !IsPlacementChanged(c, copy); });
}

std::int32_t CountOfMold(const std::vector<PlacedMold>& copies, std::int32_t moldIndex)
{
    return static_cast<std::int32_t>(std::count_if(
        copies.begin(), copies.end(), [moldIndex](const PlacedMold& c) { return c.moldIndex == moldIndex; }));
}

// The copy of the mold in the pane's list of `after` that its list in `before` lacks, nearest to
// `from`; -1 when there is none.
std::int32_t NearestNewCopy(const LayoutResult& before, const LayoutResult& after, ViewPane pane,
                            const PlacedMold& from)
{
    const std::vector<PlacedMold>* was = PanePlacements(before, pane);
    const std::vector<PlacedMold>* now = PanePlacements(after, pane);
    if (!was || !now)
        return -1;
    // The two lists run in parallel, since the search below answers with a place in fresh and the
    // caller needs one in the pane's list. If copies 1 and 4 are new and the second is nearest,
    // the search gives 1 and indexOf turns that into 4.
    std::vector<PlacedMold> fresh;
    std::vector<std::int32_t> indexOf;
    for (std::size_t i = 0; i < now->size(); ++i) {
        if ((*now)[i].moldIndex == from.moldIndex && !HoldsCopy(*was, (*now)[i])) {
            fresh.push_back((*now)[i]);
            indexOf.push_back(static_cast<std::int32_t>(i));
        }
    }
    const std::int32_t nearest = FindNearestPlacement(fresh, from.moldIndex, from);
    return nearest < 0 ? -1 : indexOf[static_cast<std::size_t>(nearest)];
}

}  // namespace

std::optional<PaneCopy> FollowCopy(const LayoutResult& before, const PaneCopy& copy,
                                   const LayoutResult& after)
{
    const std::vector<PlacedMold>* was = PanePlacements(before, copy.pane);
    const std::vector<PlacedMold>* now = PanePlacements(after, copy.pane);
    // This check must precede the reference taken below. A default PaneCopy, with index -1, ends
    // here, as does an index beyond the earlier list.
    if (!was || !now || copy.index < 0 || static_cast<std::size_t>(copy.index) >= was->size())
        return std::nullopt;
    const PlacedMold& selected = (*was)[static_cast<std::size_t>(copy.index)];
    const auto index = static_cast<std::size_t>(copy.index);
    // The old index is tried before the scan, so among identical copies the selection stays where
    // it was rather than jumping to the first equal one.
    if (index < now->size() && !IsPlacementChanged((*now)[index], selected))
        return copy;
    for (std::size_t i = 0; i < now->size(); ++i)
        if (!IsPlacementChanged((*now)[i], selected))
            return PaneCopy{copy.pane, static_cast<std::int32_t>(i)};
    // Changed by the edit: a pane with fewer copies of its mold than before is where it left.
    const ViewPane other = copy.pane == ViewPane::Upper2d ? ViewPane::Lower2d : ViewPane::Upper2d;
    // The count only decides which pane is searched first. From 3 copies to 2, the other pane
    // comes first; from 3 to 3, the copy moved within its own pane, which then comes first.
    const bool left = CountOfMold(*now, selected.moldIndex) < CountOfMold(*was, selected.moldIndex);
    for (const ViewPane pane : left ? std::array{other, copy.pane} : std::array{copy.pane, other}) {
        const std::int32_t found = NearestNewCopy(before, after, pane, selected);
        if (found >= 0)
            return PaneCopy{pane, found};
    }
    return std::nullopt;
}

QString DragBlockedText(UiLanguage language, PlacementCheck check)
{
    // Allowed leaves the switch and gets the general text below, as would a value that no case
    // names.
    switch (check) {
    case PlacementCheck::OutsideSpider: return UiText(PageEditText::TouchesSpider, language);
    case PlacementCheck::OutsideEnvelope: return UiText(PageEditText::TouchesEnvelope, language);
    case PlacementCheck::InDeadZone: return UiText(PageEditText::EntersDeadHeight, language);
    case PlacementCheck::TooClose: return UiText(PageEditText::Overlaps, language);
    case PlacementCheck::Allowed: break;
    }
    return UiText(PageEditText::NotAvailable, language);
}
