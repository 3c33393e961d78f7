/*
 * Turns a page's molds and quantities into a solver request and returns the layout in page mold
 * indices. A manual-move solve goes straight to the layout search; the other kind builds a
 * temporary catalog with one entry per copy, solves, and maps the indices back. PageSolveWork
 * carries search work from one solve to later ones at the same clearance, under a mutex.
 */
#include "ui/core/PageSolver.h"

#include "model/Catalog.h"
#include "solver/LayoutRequest.h"

#include <QString>

namespace {

void MapMoldIndex(std::int32_t& index, const std::vector<std::int32_t>& pageMoldOfCatalogMold)
{
    // An index outside the map, such as a negative one, is left as it is.
    if (index >= 0 && index < static_cast<std::int32_t>(pageMoldOfCatalogMold.size()))
        index = pageMoldOfCatalogMold[static_cast<std::size_t>(index)];
}

}  // namespace

LayoutResult RunPageSolverRequest(const PageSolveInput& input)
{
    MasterdataCatalog catalog;
    CatalogMachine machine;
    machine.name = QStringLiteral("PageLayoutMachine");
    machine.enabled = true;
    machine.armSlots.push_back({QStringLiteral("A"), 0, AddArm(catalog, input.arm), true});
    LayoutRequest request;
    request.machineId = AddMachine(catalog, machine);
    request.armIndex = 0;

    // Quantities of 2, 0 and 1 give the map 0, 0, 2, so catalog mold 2 is page mold 2. This relies
    // on the new catalog numbering its molds in the order they are added.
    std::vector<std::int32_t> pageMoldOfCatalogMold;
    for (std::size_t i = 0; i < input.molds.size(); ++i) {
        // A mold without a matching quantity counts as zero copies.
        const std::int32_t quantity = i < input.quantities.size() ? input.quantities[i] : 0;
        for (std::int32_t copy = 0; copy < quantity; ++copy) {
            request.add.push_back(AddMold(catalog, input.molds[i]));
            pageMoldOfCatalogMold.push_back(static_cast<std::int32_t>(i));
        }
    }

    SolveOptions options = CopySolveOptions(input.options);
    const SolveOptions withCatalog = MakeDefaultSolveOptions(&catalog);
    std::shared_ptr<const SearchWork> earlier;
    // Earlier work is looked up by the effective target clearance; if its owner is gone or none
    // matches, the solve starts without it.
    if (const std::shared_ptr<const PageSolveWork> page = input.work.startFrom.lock())
        earlier = page->At(EffectiveClearances(options).target);
    // Locked before the solve and held until the work is stored. If it has expired, the solver is
    // not asked for any work.
    const std::shared_ptr<PageSolveWork> leaveIn = input.work.leaveIn.lock();
    std::shared_ptr<const SearchWork> left;
    LayoutResult result = SolveLayoutRequestUnconstrained(
        withCatalog, request, &options, {earlier.get(), leaveIn ? &left : nullptr}, input.end);
    if (left)
        leaveIn->Leave(std::move(left));

    for (auto* list : {&result.singlePlacements, &result.upperPlacements, &result.lowerPlacements})
        for (PlacedMold& placement : *list)
            MapMoldIndex(placement.moldIndex, pageMoldOfCatalogMold);
    for (std::int32_t& index : result.unplacedMolds)
        MapMoldIndex(index, pageMoldOfCatalogMold);
    for (LayoutIssue& issue : result.issues)
        MapMoldIndex(issue.moldIndex, pageMoldOfCatalogMold);
    return result;
}

void PageSolveWork::Leave(std::shared_ptr<const SearchWork> work)
{
    std::lock_guard lock(mutex_);
    works_.push_back(std::move(work));
}

std::shared_ptr<const SearchWork> PageSolveWork::At(Length clearance) const
{
    std::lock_guard lock(mutex_);
    // The first work left at a clearance wins; later ones at the same clearance are stored but not
    // returned.
    for (const std::shared_ptr<const SearchWork>& work : works_)
        if (work->clearance == clearance)
            return work;
    return nullptr;
}

LayoutResult SolverPageSolver::Solve(PageSolveKind kind, const PageSolveInput& input) const
{
    if (kind == PageSolveKind::ManualMoves)
        return RunLayoutSearchWithClearance(input.molds, input.quantities, input.arm, input.manualMoves,
                                            input.options);
    return RunPageSolverRequest(input);
}
