/*
 * Derives a page's clearance figures from its rules.
 */
#include "ui/core/ClearanceAlternative.h"

ClearancePair PageClearances(const SolveOptions& rules)
{
    const EffectiveClearance effective = EffectiveClearances(rules);
    ClearancePair pair;
    // Copied unclamped: a negative minimum stays negative here while floor becomes 0.
    pair.minimum = rules.clearanceMin;
    pair.target = rules.clearanceTarget;
    pair.effective = effective.target;
    pair.floor = effective.minimum;
    return pair;
}
