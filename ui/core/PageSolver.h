#pragma once
// The real solver behind IPageSolver: the request form through a one-machine catalog that maps the
// solver's catalog indices back to the page's molds, and the direct form with manual moves.

#include "solver/SearchMemo.h"
#include "ui/core/Seams.h"

#include <memory>
#include <mutex>
#include <vector>

// What a page's own search leaves for its row probes: the work of each of its solves, which a
// probe at the same clearance starts from. Solves on several threads leave and read work at once;
// a work left is read only.
class PageSolveWork {
public:
    void Leave(std::shared_ptr<const SearchWork> work);
    // The work left by a solve at this clearance; null when none was.
    std::shared_ptr<const SearchWork> At(Length clearance) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<const SearchWork>> works_;
};

// The catalog bridge of one request solve: one arm, the machine "PageLayoutMachine" with its slot
// "A", one catalog mold per requested copy. Mold indices of the result are page mold indices. The
// search leaves its work and starts from earlier work as the input's link says.
LayoutResult RunPageSolverRequest(const PageSolveInput& input);

class SolverPageSolver final : public IPageSolver {
public:
    LayoutResult Solve(PageSolveKind kind, const PageSolveInput& input) const override;
};
