#include "solver/SearchMemo.h"

#include "model/SolverContext.h"

namespace {

thread_local SearchMemo* t_searchMemo = nullptr;

}  // namespace

void PlacementSearchFigures::Mix(std::uint64_t& h) const
{
    using Memo = ListMemo<PlacementSearchFigures, PlacementSearchOutcome>;
    Memo::MixInto(h, length);
    Memo::MixInto(h, width);
    Memo::MixInto(h, round ? 1 : 0);
    Memo::MixInto(h, radiusLimit);
    Memo::MixInto(h, candidateSearch);
}

void SpiderPairFigures::Mix(std::uint64_t& h) const
{
    using Memo = ListMemo<SpiderPairFigures, std::vector<PlacedMold>>;
    Memo::MixInto(h, upperCount);
    Memo::MixInto(h, upperPinned);
    Memo::MixInto(h, lowerPinned);
}

SearchMemo* CurrentSearchMemo()
{
    return CurrentSolverContext().stats == nullptr ? t_searchMemo : nullptr;
}

SearchMemoScope::SearchMemoScope(SearchMemo* memo) : previous_(t_searchMemo)
{
    t_searchMemo = memo;
}

SearchMemoScope::~SearchMemoScope()
{
    t_searchMemo = previous_;
}
