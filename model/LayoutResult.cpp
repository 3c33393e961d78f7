#include "model/LayoutResult.h"

#include <utility>

LayoutResult CloneLayoutResult(const LayoutResult& source)
{
    return source;
}

void CopyLayoutResult(LayoutResult& target, const LayoutResult& source)
{
    if (&target != &source)
        target = source;
}

void MoveAssignLayoutResult(LayoutResult& target, LayoutResult& source)
{
    if (&target == &source)
        return;
    target = std::move(source);
    // A moved-from container is only "valid but unspecified": make the emptiness explicit.
    source.requestPlacements.clear();
    source.reason.clear();
    source.strategy.clear();
    source.searchModeName.clear();
    source.singlePlacements.clear();
    source.upperPlacements.clear();
    source.lowerPlacements.clear();
    source.unplacedMolds.clear();
    source.notes.clear();
    source.issues.clear();
}

void DestroyLayoutResult(LayoutResult& result)
{
    result = LayoutResult();
}

bool IsDualSpiderResult(const LayoutResult& result)
{
    return !result.upperPlacements.empty() || !result.lowerPlacements.empty();
}

const std::vector<PlacedMold>& UpperOrSinglePlacements(const LayoutResult& result)
{
    return IsDualSpiderResult(result) ? result.upperPlacements : result.singlePlacements;
}

const std::vector<PlacedMold>& LowerPlacements(const LayoutResult& result)
{
    static const std::vector<PlacedMold> kEmpty;
    return IsDualSpiderResult(result) ? result.lowerPlacements : kEmpty;
}

const std::vector<PlacedMold>& SpiderPlacements(const LayoutResult& result, SpiderSide side)
{
    return side == SpiderSide::Upper ? UpperOrSinglePlacements(result) : LowerPlacements(result);
}

std::int32_t CountPlacements(const LayoutResult& result)
{
    return static_cast<std::int32_t>(UpperOrSinglePlacements(result).size() + LowerPlacements(result).size());
}
