#include "ui/core/PaneEdit.h"

#include "model/PlacementRules.h"
#include "ui/core/LayoutPage.h"
#include "ui/core/PageEditTexts.h"

#include <algorithm>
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
    if (side == SpiderSide::Upper)
        return dual ? &result.upperPlacements : &result.singlePlacements;
    if (side == SpiderSide::Lower && dual)
        return &result.lowerPlacements;
    return nullptr;
}

std::int32_t HitTestPlacements(const std::vector<PlacedMold>& copies, const Pane2dGeometry& geometry,
                               float px, float py)
{
    for (std::size_t i = copies.size(); i-- > 0;) {
        const QRectF box = geometry.FootprintBox(copies[i]);
        if (px >= box.left() && px <= box.right() && py >= box.top() && py <= box.bottom())
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool IsPlacementChanged(const PlacedMold& a, const PlacedMold& b)
{
    return a.moldIndex != b.moldIndex || a.x != b.x || a.y != b.y || a.width != b.width || a.depth != b.depth
           || a.rotated != b.rotated;
}

namespace {

bool SameCopies(const std::vector<PlacedMold>& a, const std::vector<PlacedMold>& b)
{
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
        const double distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<std::int32_t>(i);
        }
    }
    return best;
}

QString DragBlockedText(UiLanguage language, PlacementCheck check)
{
    switch (check) {
    case PlacementCheck::OutsideSpider: return UiText(PageEditText::TouchesSpider, language);
    case PlacementCheck::OutsideEnvelope: return UiText(PageEditText::TouchesEnvelope, language);
    case PlacementCheck::InDeadZone: return UiText(PageEditText::EntersDeadHeight, language);
    case PlacementCheck::TooClose: return UiText(PageEditText::Overlaps, language);
    case PlacementCheck::Allowed: break;
    }
    return UiText(PageEditText::NotAvailable, language);
}
