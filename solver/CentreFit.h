#pragma once
// The quick test whether one copy of a mold can stand on an arm at all, alone at its centre.

#include "model/LayoutResult.h"
#include "model/Records.h"
#include "model/SolveOptions.h"

// Does one copy of the mold, alone at the centre of the arm's spider, fit the rotation envelope,
// and do its footprint, weight and the arm load allow it? Reads searchMode and qCn only.
LayoutResult CheckCenterFit(const MoldRecord& mold, const ArmModel& arm, const SolveOptions& options);
