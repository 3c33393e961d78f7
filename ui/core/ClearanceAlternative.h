#pragma once
// What a page's Clearance combo offers: the solves a page record holds, and the clearance figures
// of its rules that the combo's texts compare them with.

#include "model/LayoutResult.h"
#include "model/Length.h"
#include "model/SolveOptions.h"

// One solve offered in the Clearance combo.
struct ClearanceAlternative {
    Length solveClearanceUm = 0;
    Length evaluationClearanceUm = 0;
    LayoutResult result;

    bool operator==(const ClearanceAlternative&) const = default;
};

// Where the one alternative of an opened layout stood among the items its page offered when it was
// saved; a count of 0 says the page's alternatives are its own solve's.
struct ClearanceItemPlace {
    std::int32_t index = 0;
    std::int32_t count = 0;

    bool operator==(const ClearanceItemPlace&) const = default;
};

// The clearance figures of a page's rules, in micrometres.
struct ClearancePair {
    Length minimum = 0;  // the rules' minimum
    Length target = 0;  // the rules' target
    Length effective = 0;  // max(minimum, target, 0)
    Length floor = 0;  // max(minimum, 0)
};
ClearancePair PageClearances(const SolveOptions& rules);
