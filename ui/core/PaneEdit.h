#pragma once
// The placement lists behind a page's 2D panes, the pick in a pane and the comparison the edit
// history uses.

#include "model/LayoutResult.h"
#include "model/Pane2dGeometry.h"
#include "model/PlacementRules.h"
#include "model/DisplayText.h"
#include "model/Records.h"
#include "ui/core/ViewPane.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The list shown in a pane: the upper-or-single list, the lower list; null for the 3D pane.
const std::vector<PlacedMold>* PanePlacements(const LayoutResult& result, ViewPane pane);
std::vector<PlacedMold>* MutablePanePlacements(LayoutResult& result, ViewPane pane);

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

// Why a drag stops, for what the placement check found.
QString DragBlockedText(UiLanguage language, PlacementCheck check);
