#pragma once
// The page's request as the solver takes it, and the guards of a raise of one of its rows: what the
// page placed, which a quantity typed one higher must not lose. The page's own solve after a raise
// and the one-more probes of its rows ask the same, so both make them here.

#include "model/Records.h"
#include "model/UiLanguage.h"
#include "ui/core/ClearanceSearch.h"
#include "ui/core/LayoutPage.h"
#include "ui/core/PageSolver.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The page's molds, arm and rules with these quantities.
PageSolveCall PageRequestCall(const PageDocument& page, const ArmModel& arm,
                              const std::vector<std::int32_t>& quantities);

// What a page placed, for the guard of every raise of one of its rows.
struct KeptLayout {
    std::vector<ManualMove> fixed;
    std::vector<std::int32_t> placedOfRow;
    std::int32_t placed = 0;
    Length clearance = 0;  // where it stands
    std::shared_ptr<const LayoutResult> layout;
    QString note;
    QString partialNote;
    QString blockedNote;
    QString lostNote;
};

// The guards of a raise of one of the page's rows: its target layout, and the relaxed layout it
// shows when one is chosen (none otherwise).
struct RaiseGuards {
    std::optional<KeptLayout> target;
    std::optional<KeptLayout> shown;
};

RaiseGuards RaiseGuardsOf(const PageDocument& page, UiLanguage language);

// The guard of `raised`, a request with `row` raised; none when nothing was placed, which no
// request places fewer than.
std::optional<PlacedBefore> GuardOfRaise(const std::optional<KeptLayout>& kept, const PageSolveCall& raised,
                                         std::size_t row);
