#pragma once
// Texts of the layout pages that the core writes, both languages side by side: names, the status
// badge and line, the Clearance combo, the arm card and the sync prompts; and the small formatters
// of the page's labels and Clearance combo.

#include "model/DisplayText.h"
#include "model/Length.h"
#include "model/Records.h"

#include <QString>

#include <cstdint>
#include <span>

struct ClearanceAlternative;
struct SolveOptions;

// "-" for none; else each length without unit joined by " / ", then the unit ("0 / 150 mm").
QString FormatRiserList(std::span<const Length> risers, LengthUnit unit);

// The Clearance combo's item of one alternative among several: "<clearance>  <placed>/<requested>",
// followed by "  relaxed <shortfall>" when it lies below the effective target.
QString FormatClearanceAlternative(const ClearanceAlternative& alternative, const SolveOptions& rules,
                                   LengthUnit unit, UiLanguage language);
// The only item when there is one alternative: "Target <e>  <placed>/<requested>  strict clearance"
// (or "no relaxed alternative" when the minimum lies below the target, "relaxed not searched" when
// no relaxed solve was made).
QString FormatClearanceTargetItem(const ClearanceAlternative& alternative, const SolveOptions& rules,
                                  LengthUnit unit, UiLanguage language, bool relaxedSearched = true);

// A weight over its box: empty for 0 or less, a whole number within 0.05 of one, else one decimal.
QString FormatWeightLabel(double weightKg);

enum class PageText : std::uint8_t {
    DefaultLayoutName,  // %1 the page id
    SelectArmModel,
    RelaxedStillMeetsTarget,
    TargetClearanceOnly,
    SelectArmToEvaluate,
    TargetPrefix,
    StrictClearance,
    NoRelaxedAlternative,
    RelaxedNotSearched,
    RelaxedPrefix,
    OffsetArmKind,
    StraightArmKind,
    VerticalCaption,
    SpiderCaption,
    SpiderYCaption,
    HorizontalCaption,
    RiserCaption,
    DeadHeightCaption,
    EnvelopeCaption,
    MasterdataChanged,
    SettingsChanged,
    BothChanged,
    BadgeNoArm,
    BadgeEmpty,
    BadgeFeasible,
    BadgeInfeasible,
    BadgePartial,
    Loaded,
    NoArmLine,
    SpecOverride,
    OlderSpecs,
    OwnMoldSpecs,
    NoValueDiffers,
    RiserSelected,
    RiserAvailable,
    BlockedPrefix,
    OneMoreFits,  // the tooltip of a green row mark
    NoMoreFits,  // of a red one
    KeptLayoutForRaise,
    // A raise of a page that left copies over, answered by its layout kept: nothing else was solved.
    KeptLayoutOfPartialPage,
    MoldBlocksRequest,  // %1 the mold's name: the tip of every row while it blocks the request
    RequestRefused,  // %1 the solver's reason
    // A raise refused whole keeps the page's layout; %1 names the mold that blocks it.
    KeptLayoutForBlockedMold,
    // A raise found no layout at the clearance shown that places as many as the page showed.
    ShownLayoutNotKept,
    TooLargeToProbe,  // %1 the copies requested, %2 the rows to try: the tip of every row of such a page
    // A red row mark on a page that leaves copies unplaced already; %1 the copies unplaced.
    NoMoreFitsPartial,
};

template <>
std::span<const UiTextRow<PageText>> UiTextTable<PageText>();
