#pragma once
// What a running attempt will likely cost its search, projected from how its cost grew over its
// first pass and from the attempt budgets that end its improvement. A guess that tells a search
// how many attempts to run at once; no result depends on it.

#include <array>
#include <cstdint>

class AttemptCostProjection {
public:
    // The attempt has counted `work` and `steps` (see SearchCost), its first pass has tried
    // `tried` of its `copies`, and it stops improving its layout at `workBudget` work or
    // `stepBudget` steps (0: no limit).
    void Counted(std::int64_t work, std::int64_t steps, std::int64_t tried, std::int64_t copies,
                 std::int64_t workBudget, std::int64_t stepBudget);

    // The projected cost, 0 while too early to tell: before half the first pass is tried, or with
    // no budget to end the improvement.
    std::int64_t Projected() const { return projected_; }
    // The projected cost of the first pass alone (past it, what the attempt has counted), 0 while
    // too early to tell: the part of the projection that leans on how the pass grows, not on how
    // long the improvement runs.
    std::int64_t PassProjected() const { return passProjected_; }
    // The projected cost read already from a quarter of the first pass on (past half, Projected()),
    // 0 before: often a fair guess, but a pass whose copies grow dearer only later is read too low
    // or, from the few copies placed by then, far too high. A search lets it only lower its guess
    // of what the attempts running will cost, never hold an attempt back.
    std::int64_t EarlyProjected() const { return earlyProjected_; }

private:
    static constexpr int kMarks = 16;
    // The cost when the first pass had first tried m / kMarks of its copies, up to `marked_`.
    std::array<std::int64_t, kMarks + 1> costAt_{};
    int marked_ = -1;
    std::int64_t copies_ = 0;
    std::int64_t projected_ = 0;
    std::int64_t passProjected_ = 0;
    std::int64_t earlyProjected_ = 0;
};
