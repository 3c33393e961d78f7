#pragma once

#include "model/LayoutResult.h"
#include "model/Records.h"
#include "model/SolveOptions.h"
#include "solver/PendingMolds.h"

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

// The text in the options' language.
QString PickLanguageText(const SolveOptions& options, const QString& chinese, const QString& english);
QString UnplacedReasonText(UnplacedReasonCode reason, const SolveOptions& options);
LayoutIssueCode IssueCodeForReason(UnplacedReasonCode reason);
void AddReasonGroup(std::vector<UnplacedGroup>& groups, std::int32_t moldIndex, UnplacedReasonCode reason);
bool CompareReasonGroups(std::span<const MoldRecord> molds, const UnplacedGroup& a, const UnplacedGroup& b);
// Appends overview and detail lines to notes and one issue per group to issues.
void SummarizeUnplaced(LayoutResult& result, std::span<const PendingMold> remaining,
                       std::span<const MoldRecord> molds, const SolveOptions& options);
