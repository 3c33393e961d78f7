/*
 * Keeps the derived parts of a page in step with its quantities, rules and result. The edit
 * history is two lists matched by index, the results and the clearance choices shown with them,
 * with editHistoryIndex marking the current entry. Edits append behind that entry, and a reset
 * starts both lists again from the shown result.
 */
#include "ui/core/LayoutPage.h"

#include "model/LayoutMetrics.h"
#include "ui/core/PaneEdit.h"

#include <algorithm>
#include <cstdint>

Length PageEvaluationClearance(const PageDocument& page)
{
    const auto chosen = static_cast<std::size_t>(page.chosenAlternative);
    if (page.chosenAlternative >= 0 && chosen < page.alternatives.size())
        return page.alternatives[chosen].evaluationClearanceUm;
    return PageClearances(page.rules).effective;
}

QString ShownStatusNote(const LayoutResult& result)
{
    return !result.feasible && !result.notes.isEmpty() ? result.notes.front() : QString();
}

const ArmModel* SelectedArm(const PageDocument& page)
{
    if (page.selectedArm < 0 || static_cast<std::size_t>(page.selectedArm) >= page.arms.size())
        return nullptr;
    // Points into the page's own list, so it must not be kept across a change of page.arms.
    return &page.arms[static_cast<std::size_t>(page.selectedArm)];
}

void RecountRequests(PageDocument& page)
{
    // Counting starts afresh, so quantities {0, 3, -1, 2} give first mold 1, two requested molds
    // and a total of 5.
    page.firstRequestedMold = -1;
    page.requestedMoldCount = 0;
    page.requestedTotal = 0;
    for (std::size_t i = 0; i < page.quantities.size(); ++i) {
        const std::int32_t quantity = page.quantities[i];
        if (quantity <= 0)
            continue;
        if (page.firstRequestedMold < 0)
            page.firstRequestedMold = static_cast<std::int32_t>(i);
        page.requestedMoldCount += 1;
        // The sum is taken in 64 bits and then capped: 2000000000 + 500000000 is stored as
        // 2147483647 instead of overflowing.
        const std::int64_t total = std::int64_t{page.requestedTotal} + quantity;
        page.requestedTotal = static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX));
    }
}

void ResetEditHistory(PageDocument& page)
{
    page.editHistory.assign(1, page.result);
    page.editHistoryChoices.assign(1, page.chosenAlternative);
    page.editHistoryIndex = 0;
}

std::int32_t EditHistoryChoice(const PageDocument& page, std::size_t index)
{
    return index < page.editHistoryChoices.size() ? page.editHistoryChoices[index] : page.chosenAlternative;
}

bool AppendEditHistory(PageDocument& page)
{
    auto& history = page.editHistory;
    if (!history.empty()) {
        // A negative index on a filled history stands for its newest entry.
        if (page.editHistoryIndex < 0)
            page.editHistoryIndex = static_cast<std::int32_t>(history.size()) - 1;
        const auto index = static_cast<std::size_t>(page.editHistoryIndex);
        // The choice must match too: the same placement shown under another alternative gets its
        // own entry. On a match, the entries available to redo stay.
        if (index < history.size() && IsSameEditState(history[index], page.result)
            && EditHistoryChoice(page, index) == page.chosenAlternative)
            return false;
        // With five entries and index 2, entries 3 and 4 go and the new state becomes entry 3.
        if (index < history.size())
            history.erase(history.begin() + static_cast<std::ptrdiff_t>(index) + 1, history.end());
    }
    // Entries recorded without their choice took the page's.
    page.editHistoryChoices.resize(history.size(), page.chosenAlternative);
    history.push_back(page.result);
    page.editHistoryChoices.push_back(page.chosenAlternative);
    page.editHistoryIndex = static_cast<std::int32_t>(history.size()) - 1;
    return true;
}

void RemeasurePage(PageDocument& page)
{
    MeasureLayoutResult(page.result, page.molds, SelectedArm(page));
    // Minimum and target come from the rules, while the evaluation clearance may be that of a
    // chosen alternative.
    const ClearancePair clearances = PageClearances(page.rules);
    UpdateClearanceStats(page.result, clearances.minimum, clearances.target, PageEvaluationClearance(page));
}
