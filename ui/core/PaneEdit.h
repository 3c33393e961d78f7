#pragma once
// The placement lists behind a page's 2D panes, the pick in a pane and the comparison the edit
// history uses.

#include "model/LayoutResult.h"
#include "model/Pane2dGeometry.h"
#include "model/DisplayText.h"
#include "model/Records.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The spider a 2D pane shows: pane 0 the upper (or single) spider, pane 1 the lower; none for any
// other pane number. PaneOfSpider is the way back.
std::optional<SpiderSide> SpiderOfPane(std::int32_t pane);
std::int32_t PaneOfSpider(SpiderSide side);

// The list shown in a pane: 0 the upper-or-single list, 1 the lower list; null for any other pane.
const std::vector<PlacedMold>* PanePlacements(const LayoutResult& result, std::int32_t pane);
std::vector<PlacedMold>* MutablePanePlacements(LayoutResult& result, std::int32_t pane);

// "upper2d" for pane 0, "lower2d" for pane 1, "3d" otherwise.
QString PaneViewName(std::int32_t pane);

// The index of the last copy whose footprint box holds the pixel (borders included), or -1.
std::int32_t HitTestPlacements(const std::vector<PlacedMold>& copies, const Pane2dGeometry& geometry,
                               float px, float py);

// Equal riser heights and equal lists copy by copy in mold, centre, size and rotation.
bool IsSameEditState(const LayoutResult& a, const LayoutResult& b);

// The copy of the mold nearest to the centre of `from`, or -1 when the list holds none.
std::int32_t FindNearestPlacement(const std::vector<PlacedMold>& copies, std::int32_t moldIndex,
                                  const PlacedMold& from);

// The copies differ in mold, centre, size or rotation.
bool IsPlacementChanged(const PlacedMold& a, const PlacedMold& b);

// Why a drag stops, for a placement check code.
QString DragBlockedText(UiLanguage language, std::int32_t code);
