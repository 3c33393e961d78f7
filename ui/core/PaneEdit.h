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

// A copy of a 2D pane by its place in the pane's list.
struct PaneCopy {
    ViewPane pane = ViewPane::Upper2d;
    std::int32_t index = -1;

    bool operator==(const PaneCopy&) const = default;
};
// The same copy in another state of the layout (an undo or redo): where it stands unchanged, else
// where the edit between the two states took it (a copy of its mold that `before` does not hold,
// on the spider its mold went to, nearest to where it stood); none when no such copy is left.
std::optional<PaneCopy> FollowCopy(const LayoutResult& before, const PaneCopy& copy,
                                   const LayoutResult& after);

// Why a drag stops, for what the placement check found.
QString DragBlockedText(UiLanguage language, PlacementCheck check);
