#pragma once
// The real solver behind IPageSolver: the request form through a one-machine catalog that maps the
// solver's catalog indices back to the page's molds, and the direct form with manual moves.

#include "ui/core/Seams.h"

// The catalog bridge of one request solve: one arm, the machine "PageLayoutMachine" with its slot
// "A", one catalog mold per requested copy. Mold indices of the result are page mold indices.
LayoutResult RunPageSolverRequest(const PageSolveInput& input);

class SolverPageSolver final : public IPageSolver {
public:
    LayoutResult Solve(PageSolveKind kind, const PageSolveInput& input) const override;
};
