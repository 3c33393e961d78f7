#pragma once
// The solver's texts in both languages, side by side, chosen by the options' language: the
// result's status reasons, the unplaced summary and the refusals of manual moves; and the
// grouping of unplaced copies by reason.

#include "model/LayoutResult.h"
#include "model/Records.h"
#include "model/SolveOptions.h"
#include "solver/PendingMolds.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

// Unplaced copies of one mold for one reason.
struct UnplacedGroup {
    std::int32_t moldIndex = 0;
    UnplacedReasonCode reason = UnplacedReasonCode::Envelope;
    std::int32_t count = 0;

    bool operator==(const UnplacedGroup&) const = default;
};

enum class SolverText : std::uint8_t {
    // Why copies stay unplaced, one reason each.
    ReasonEnvelope,
    ReasonLoad,
    ReasonSpace,
    // The overview of unplaced copies: %1 copies in all, then the counts of each reason.
    UnplacedLoadOnly,
    UnplacedSomeOverLoad,
    UnplacedEnvelopeAndSpace,
    UnplacedEnvelope,
    UnplacedSpace,
    // A detail line.
    UnknownMold,
    DetailSeparator,
    SentenceEnd,
    // The status of an attempt.
    NoSpiderDiameter,
    ListLengthsDiffer,
    NothingRequested,
    InvalidFootprint,
    InvalidWeight,
    ArmLoadPartial,
    OutOfMemory,
    WorkBudgetSpent,
    // The two-spider and the offset arm's single-spider roads.
    DualAllPlaced,
    DualBoth,
    DualEnvelope,
    DualSpace,
    DualManualFailed,
    DualPriority,
    DualManualNote,
    SingleAllPlaced,
    SingleBoth,
    SingleEnvelope,
    SingleSpace,
    SingleManualFailed,
    SinglePriority,
    SingleManualNote,
    // One mold at the centre.
    CentreInvalidFootprint,
    CentreInvalidWeight,
    CentreOverLoad,
    CentreFitsOffset,
    CentreFitsSpider,
    CentreExceedsOffset,
    CentreExceedsEnvelope,
    // Manual moves.
    ManualNotFound,
    ManualOverLoad,
    ManualNoUpperPosition,
    ManualNoLowerPosition,
    ManualUpperInvalid,
    ManualLowerInvalid,
    ManualLowerRefused,
    ManualSingleNoPosition,
    ManualSingleInvalid,
};

template <>
std::span<const UiTextRow<SolverText>> UiTextTable<SolverText>();

// The text in the options' language.
QString SolverTextFor(SolverText key, const SolveOptions& options);

QString UnplacedReasonText(UnplacedReasonCode reason, const SolveOptions& options);
LayoutIssueCode IssueCodeForReason(UnplacedReasonCode reason);
// Copies of one mold that a request names apart (records equal but for their instance names)
// are one mold to the reader of the notes and issues: each index stands for the first copy of
// its record met. An index outside the list stands for itself. Linear in the indexes asked for.
class SameMoldIndex {
public:
    explicit SameMoldIndex(std::span<const MoldRecord> molds);
    std::int32_t operator()(std::int32_t moldIndex);

private:
    std::span<const MoldRecord> molds_;
    std::vector<std::int32_t> first_;  // per index, -1 until asked for
    QHash<QString, std::vector<std::int32_t>> firstByName_;
};

void AddReasonGroup(std::vector<UnplacedGroup>& groups, std::int32_t moldIndex, UnplacedReasonCode reason);
bool CompareReasonGroups(std::span<const MoldRecord> molds, const UnplacedGroup& a, const UnplacedGroup& b);
// Appends the overview of unplaced copies to notes: one line, or one for the load and one for the
// envelope and space.
void AppendUnplacedOverview(QStringList& notes, qint64 envelope, qint64 space, qint64 load,
                            const SolveOptions& options);
// "<name> x<count>: <reason>." for a group; a mold the list does not hold is named unknown.
QString UnplacedDetailLine(std::span<const MoldRecord> molds, std::int32_t moldIndex, qint64 count,
                           UnplacedReasonCode reason, const SolveOptions& options);
// Appends overview and detail lines to notes and one issue per group to issues.
void SummarizeUnplaced(LayoutResult& result, std::span<const PendingMold> remaining,
                       std::span<const MoldRecord> molds, const SolveOptions& options);
