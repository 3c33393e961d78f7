#include "solver/SearchDriver.h"

#include "model/ArmGeometry.h"
#include "model/SolverContext.h"
#include "solver/AttemptProjection.h"
#include "solver/Candidates.h"
#include "solver/SearchMemo.h"
#include "solver/SolveAttempt.h"
#include "solver/WorkerPool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <memory>
#include <thread>
#include <utility>

namespace {

thread_local std::int32_t t_attemptThreads = 1;
thread_local std::int64_t t_spreadAfterNs = kDefaultSpreadAfterNs;
std::atomic<std::int64_t> g_startedOnProjection{0};
std::atomic<std::int64_t> g_dropped{0};

// -1 when a is better on this key, 1 when b is, 0 when equal within the tolerance.
int CompareSmaller(double a, double b, double tolerance)
{
    if (std::fabs(a - b) <= tolerance)
        return 0;
    return a < b ? -1 : 1;
}

// For each variant, the first variant of the list whose attempts on this arm run alike: the
// same candidate search and the same order of every pending list. The copies of one mold differ in
// their number alone: with one mold and no copy moved by hand every order of them is the same list
// to an attempt, which places them alike but for their numbers (taken only where `anyOrderOfOneMold`).
std::vector<std::size_t> AlikeVariantLeaders(std::span<const SequenceVariant> variants,
                                             std::span<const MoldRecord> molds,
                                             std::span<const std::int32_t> quantities,
                                             std::span<const ManualMove> manualMoves, const ArmModel& arm,
                                             bool anyOrderOfOneMold)
{
    const std::vector<PendingMold> entries = AttemptMoldEntries(molds, quantities, arm);
    const bool oneMold = anyOrderOfOneMold && entries.size() == 1 && manualMoves.empty();
    const std::vector<PendingMold> kinds = DistinctOrderKeys(entries);
    std::vector<std::size_t> leaders(variants.size());
    for (std::size_t v = 0; v < variants.size(); ++v) {
        leaders[v] = v;
        for (std::size_t u = 0; u < v; ++u) {
            if (leaders[u] == u && SameCandidateSearch(variants[u], variants[v])
                && (oneMold || SequenceVariantsOrderAlike(variants[u], variants[v], kinds))) {
                leaders[v] = u;
                break;
            }
        }
    }
    return leaders;
}

// One riser of a search: the arm copy carrying it and, per variant, the variant it takes its
// result from (itself when it runs).
struct RiserPlan {
    ArmModel arm;
    std::vector<std::size_t> leaders;
};

// A polar-ring job's variant is known once its riser's plain jobs have ended (see
// AttemptPlan::StartOrder): until then it holds the job's place among the riser's leading ones.
struct AttemptJob {
    std::size_t riser = 0;
    std::size_t variant = 0;
    std::size_t flag = 0;
};

// A riser's plain results by variant, each as the variant's alike leader gave it.
std::vector<const LayoutResult*> PlainResults(std::span<const std::optional<LayoutResult>> results,
                                              std::span<const std::size_t> leaders, const AttemptPlan& plan)
{
    std::vector<const LayoutResult*> plain(leaders.size(), nullptr);
    for (std::size_t v = 0; v < leaders.size(); ++v)
        if (const std::optional<LayoutResult>& result = results[plan.Slot({0, leaders[v], 0})])
            plain[v] = &*result;
    return plain;
}

// What the attempts of one search share and read only.
struct SearchInputs {
    std::span<const MoldRecord> molds;
    std::span<const std::int32_t> quantities;
    std::span<const ManualMove> manualMoves;
    std::span<const SequenceVariant> variants;
    const std::vector<bool>& polarFlags;
    const SolveOptions& options;
    Length clearance = 0;
    std::int32_t heldBackMold = -1;
    SearchEnd end = SearchEnd::BestLayout;
    std::int64_t budget = kSearchStepBudget;  // of the attempts together (see SearchCost); 0: none
};

// Whether a search takes the attempts that order one mold's copies otherwise over from the first
// (see AlikeVariantLeaders): only with one riser and no polar rings, as elsewhere the budget those
// attempts no longer spend would start further risers' and polar-ring attempts, more work for the
// same layout.
bool OneMoldInAnyOrder(std::size_t risers, const SearchInputs& in)
{
    return risers == 1 && in.polarFlags.size() == 1;
}

// What an attempt counted: its work and its placement searches' steps.
struct AttemptCount {
    std::int64_t work = 0;
    std::int64_t steps = 0;
};

// The counts of the attempts made so far, in the order they start (see RunLayoutSearch): past
// either budget of the search no further attempt starts.
struct SearchCount {
    std::int64_t work = 0;
    std::int64_t steps = 0;

    void Add(const AttemptCount& attempt)
    {
        work += attempt.work;
        steps += attempt.steps;
    }
    bool Spent(const SearchInputs& in) const { return in.budget > 0 && SearchCost(work, steps) >= in.budget; }
};

AttemptCount CountSince(const AttemptCount& before)
{
    const SolverThreadContext& context = CurrentSolverContext();
    return {context.work - before.work, context.steps - before.steps};
}

AttemptCount CountNow()
{
    const SolverThreadContext& context = CurrentSolverContext();
    return {context.work, context.steps};
}

// The quantities whose copies the attempts place.
std::vector<std::int32_t> PlacedQuantities(const SearchInputs& in)
{
    std::vector<std::int32_t> quantities(in.quantities.begin(), in.quantities.end());
    if (in.heldBackMold >= 0 && static_cast<std::size_t>(in.heldBackMold) < quantities.size())
        quantities[static_cast<std::size_t>(in.heldBackMold)] -= 1;
    return quantities;
}

SolveOptions AttemptOptions(const SearchInputs& in, std::size_t f)
{
    SolveOptions attemptOptions = CopySolveOptions(in.options);
    attemptOptions.qUsePolarRings = in.polarFlags[f];
    return attemptOptions;
}

// Spread searches have no deadline.
LayoutResult RunAttempt(const SearchInputs& in, const ArmModel& arm, std::size_t v, std::size_t f)
{
    return SolveLayoutAttempt(in.molds, in.quantities, arm, in.manualMoves, in.variants[v],
                              AttemptOptions(in, f), nullptr, in.heldBackMold);
}

// Per riser, the counts of each leading attempt (variant x polar-ring flag).
using AttemptWorks = std::vector<std::vector<AttemptCount>>;

// How surely the jobs before one must leave it room in the budget for it to run: with a margin of
// two fifths on their projected costs (an attempt's improvement stops only after the pass that
// spends its budget, and on the requests measured the costliest attempts ended up to 1.39 times
// their projection), as projected, or by their counts alone, not reading the projections.
enum class ProjectedFit { WithMargin, AsProjected, CountsAlone };

std::int64_t Projected(std::int64_t projected, ProjectedFit fit)
{
    return fit == ProjectedFit::WithMargin ? projected + 2 * (projected / 5) : projected;
}

// The book of a spread search's jobs, in the order they start: what each has counted so far and
// once it ended. A job surely past the search's budget (the jobs before it have counted that much
// already) never starts, or is dropped at its next count, as one after another it would never
// run. A job the counts so far make likely to fall past the budget waits, unstarted or at its next
// count, until a job before it ends: the threads then do about the work one thread would, however
// many there are, and a job that waited and still falls within the budget goes on as it would
// have. Only the first such job may run on, while the projected costs alone leave it room: it
// uses a thread that would wait, and at most its work is lost. Which jobs run to their end, and so
// the result, depends on the counts alone. A job that needs others to have ended (a polar-ring job
// its riser's plain ones) waits for them unstarted, and the jobs after it wait behind it.
class SpreadBook {
public:
    // after[j]: the jobs, from first to before second, that end before job j starts; `starting` is
    // called under the book's lock as each job is taken.
    SpreadBook(const SearchInputs& in, std::vector<std::pair<std::size_t, std::size_t>> after,
               std::function<void(std::size_t)> starting)
        : in_(in), jobs_(after.size()), after_(std::move(after)), starting_(std::move(starting))
    {
        for (Job& job : jobs_) {
            job.liveWork.store(0);
            job.liveSteps.store(0);
            job.dropped.store(false);
            job.passBegun.store(false);
            job.projected.store(0);
            job.passProjected.store(0);
            job.earlyProjected.store(0);
        }
    }

    // The next job to run, or none when every job is taken or the rest are surely past the budget.
    std::optional<std::size_t> Take()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (closed_ || next_ >= jobs_.size())
                return std::nullopt;
            const std::size_t j = next_;
            if (SurelySpent(j)) {
                closed_ = true;
                hands_.Wake();
                return std::nullopt;
            }
            if (MayRun(j, true) && AfterEnded(j) && KindShown(j)) {
                if (LikelySpent(j, ProjectedFit::CountsAlone))
                    g_startedOnProjection.fetch_add(1, std::memory_order_relaxed);
                ++next_;
                starting_(j);
                return j;
            }
            WaitForChange(lock);
        }
    }

    void Ended(std::size_t j, const AttemptCount& done)
    {
        const std::lock_guard lock(mutex_);
        Job& job = jobs_[j];
        job.done = done;
        job.ended.store(true);
        if (!job.dropped.load()) {
            endedMost_ = std::max(endedMost_, SearchCost(done.work, done.steps));
            ++ended_;
            endedOfKind_[Kind(j)] = true;
        }
        hands_.Wake();
    }

    // Lends the thread to the running jobs' shared loops until every job taken has ended: a
    // thread with no job left to start helps the last ones finish.
    void LendUntilEnded()
    {
        std::unique_lock lock(mutex_);
        const auto running = [this] {
            for (std::size_t i = 0; i < next_; ++i)
                if (!jobs_[i].ended.load())
                    return true;
            return false;
        };
        while (running() && !SearchStopRequested())
            WaitForChange(lock);
    }

    SpareHands& Hands() { return hands_; }

    const std::atomic<bool>& Dropped(std::size_t j) const { return jobs_[j].dropped; }
    AttemptCount Done(std::size_t j) const { return jobs_[j].done; }
    std::size_t Left()
    {
        const std::lock_guard lock(mutex_);
        return closed_ ? 0 : jobs_.size() - next_;
    }

    // Publishes a running job's counts; now and then drops it, or holds it, as above. The caller
    // holds no claim on a memo's step (see ListMemo::FindOrClaim), so the jobs before it never
    // wait for it.
    void Counted(std::size_t j, std::int64_t work, std::int64_t steps)
    {
        Job& job = jobs_[j];
        job.liveWork.store(work, std::memory_order_relaxed);
        job.liveSteps.store(steps, std::memory_order_relaxed);
        const SolverThreadContext& context = CurrentSolverContext();
        if (Kind(j) == 1 && context.passBegun && !job.passBegun.load(std::memory_order_relaxed)) {
            {
                const std::lock_guard lock(mutex_);  // not between a Take's look and its wait
                job.passBegun.store(true);
            }
            hands_.Wake();
        }
        if ((++job.counts & 15) != 0)
            return;
        job.projection.Counted(work, steps, context.passTried, context.passCopies, context.workBudget,
                               context.stepBudget);
        job.projected.store(job.projection.Projected(), std::memory_order_relaxed);
        job.passProjected.store(job.projection.PassProjected(), std::memory_order_relaxed);
        job.earlyProjected.store(job.projection.EarlyProjected(), std::memory_order_relaxed);
        if (j == 0)
            return;
        std::unique_lock lock(mutex_);
        for (;;) {
            if (SurelySpent(j)) {
                if (!job.dropped.exchange(true, std::memory_order_relaxed))
                    g_dropped.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            if (MayRun(j, false) || SearchStopRequested())
                return;
            WaitForChange(lock);
        }
    }

private:
    struct Job {
        std::atomic<std::int64_t> liveWork;
        std::atomic<std::int64_t> liveSteps;
        std::atomic<bool> ended{false};
        std::atomic<bool> dropped;
        std::atomic<bool> passBegun;  // a polar-ring job's first pass has begun: its rings are counted
        std::atomic<std::int64_t> projected;  // 0: not yet
        std::atomic<std::int64_t> passProjected;  // 0: not yet
        std::atomic<std::int64_t> earlyProjected;  // 0: not yet
        AttemptCount done;  // once ended
        std::uint32_t counts = 0;  // the job's own thread's
        AttemptCostProjection projection;  // the job's own thread's
    };

    std::int64_t LiveCost(const Job& job) const
    {
        return SearchCost(job.liveWork.load(std::memory_order_relaxed),
                          job.liveSteps.load(std::memory_order_relaxed));
    }

    // 0: a job that waits for none (a plain attempt), 1: one that waits for others to end (a
    // polar-ring attempt).
    std::size_t Kind(std::size_t j) const { return after_[j].first < after_[j].second ? 1 : 0; }

    bool AfterEnded(std::size_t j) const
    {
        for (std::size_t i = after_[j].first; i < after_[j].second; ++i)
            if (!jobs_[i].ended.load())
                return false;
        return true;
    }

    // Whether the polar-ring jobs running before polar-ring job j show their cost, where none has
    // ended: a polar-ring attempt counts most of its cost placing its rings, in its first few
    // milliseconds and before its first pass, so the next one waits that long rather than start on
    // the guess (on 8 threads a third started beside two that then spent the budget, and was
    // dropped). Under the lock.
    bool KindShown(std::size_t j) const
    {
        if (Kind(j) == 0 || endedOfKind_[1])
            return true;
        for (std::size_t i = 0; i < j; ++i)
            if (Kind(i) == 1 && !jobs_[i].ended.load() && !jobs_[i].passBegun.load())
                return false;
        return true;
    }

    // The jobs before j have counted the search's budget already, ended or not.
    bool SurelySpent(std::size_t j) const
    {
        SearchCount count;
        for (std::size_t i = 0; i < j; ++i) {
            const Job& job = jobs_[i];
            count.Add(job.ended.load() ? job.done
                                       : AttemptCount{job.liveWork.load(std::memory_order_relaxed),
                                                      job.liveSteps.load(std::memory_order_relaxed)});
        }
        return count.Spent(in_);
    }

    // The jobs before j will likely count the search's budget: each still running as much as the
    // costliest job ended or running so far, and at least the budget over three plus the jobs
    // ended. Before any ended that is a third (the costly attempts of a request of a thousand
    // copies each take about that): three start at once. The guess falls as jobs end rather than
    // at the first: the first to end is often the cheapest, and on many threads a guess from it
    // alone starts jobs that the costlier ones then push past the budget. Once at least half the
    // jobs running project their cost (early, from a quarter of their first pass), the guess is the
    // costliest projection, with the margin `fit` asks for, where that is less: the attempts of a
    // large request often cost a sixth of the budget or less, and all of them then start at once
    // instead of three by three. The early projections only lower the guess: what holds a job back
    // (a first pass's projection, a polar-ring job's own) waits for half the pass. The projected
    // cost of a first pass counts as the costliest so far too: a costly attempt still in its first
    // pass holds the next ones back before its count shows it. (Not the whole projection: most
    // attempts of a smaller request end their improvement long before its budget.) A job of a kind
    // none has ended yet (the polar-ring attempts, when only plain ones have ended) counts at least
    // twice the costliest ended, or its own projection once it has one: polar-ring attempts often
    // cost about twice the plain ones, and on the guess alone 8 threads started five where three
    // fell within the budget. Once its rings are counted (its first pass begun), it counts at least
    // that, with the margin `fit` asks for. Under the lock.
    bool LikelySpent(std::size_t j, ProjectedFit fit) const
    {
        if (in_.budget <= 0)
            return false;
        std::int64_t guess = in_.budget / (3 + static_cast<std::int64_t>(ended_)) + 1;
        std::int64_t most = endedMost_;
        // The costliest projection of the jobs running and how many project; the early ones
        // counted apart, so that one read too high never raises the guess the others give.
        struct Projections {
            std::int64_t most = 0;
            std::size_t count = 0;
            void Add(std::int64_t projected)
            {
                if (projected > 0) {
                    ++count;
                    most = std::max(most, projected);
                }
            }
        };
        Projections projections;
        Projections early;
        std::int64_t passMost = 0;
        std::size_t running = 0;
        for (std::size_t i = 0; i < j; ++i) {
            const Job& job = jobs_[i];
            if (job.ended.load())
                continue;
            most = std::max(most, LiveCost(job));
            ++running;
            projections.Add(job.projected.load(std::memory_order_relaxed));
            early.Add(job.earlyProjected.load(std::memory_order_relaxed));
            passMost = std::max(passMost, job.passProjected.load(std::memory_order_relaxed));
        }
        if (fit != ProjectedFit::CountsAlone) {
            for (const Projections& p : {projections, early})
                if (p.count > 0 && 2 * p.count >= running)
                    guess = std::min(guess, Projected(p.most, fit));
        } else {
            passMost = 0;
        }
        most = std::max({most, guess, passMost});
        std::int64_t likely = 0;
        for (std::size_t i = 0; i < j && likely < in_.budget; ++i) {
            const Job& job = jobs_[i];
            if (job.ended.load()) {
                likely += SearchCost(job.done.work, job.done.steps);
            } else if (endedOfKind_[Kind(i)] || ended_ == 0) {
                likely += most;
            } else {
                const std::int64_t projected =
                    fit == ProjectedFit::CountsAlone ? 0 : job.projected.load(std::memory_order_relaxed);
                const std::int64_t shown = job.passBegun.load() ? Projected(LiveCost(job), fit) : 0;
                likely += std::max({most, projected > 0 ? Projected(projected, fit) : 2 * endedMost_, shown});
            }
        }
        return likely >= in_.budget;
    }

    // Job j may run: the jobs before it likely leave it room, or it is the first job they likely
    // leave none and their projected costs alone leave it room, a job that projects none yet counted
    // as the costliest projection (a plain attempt that starts after the first ones need not wait
    // for its own projection, half its first pass). Not so a polar-ring job `starting` before any
    // has ended: the ones running project nothing yet, and what they count past their rings is not
    // known. (One running on is not held for it: past their rings they often count little more,
    // and held, it would wait for them to end.) Under the lock.
    bool MayRun(std::size_t j, bool starting) const
    {
        if (!LikelySpent(j, ProjectedFit::WithMargin))
            return true;
        if (starting && Kind(j) == 1 && !endedOfKind_[1])
            return false;
        return j > 0 && !LikelySpent(j - 1, ProjectedFit::WithMargin)
               && !LikelySpent(j, ProjectedFit::AsProjected);
    }

    // Until a job ends, or a while passes (the running ones count on, a stop may be asked),
    // meanwhile working on the loops the running jobs share.
    void WaitForChange(std::unique_lock<std::mutex>& lock)
    {
        const std::uint64_t epoch = hands_.Epoch();
        lock.unlock();
        hands_.LendOrWait(epoch, std::chrono::milliseconds(20));
        lock.lock();
    }

    const SearchInputs& in_;
    std::vector<Job> jobs_;
    std::vector<std::pair<std::size_t, std::size_t>> after_;
    std::function<void(std::size_t)> starting_;
    std::mutex mutex_;
    std::size_t next_ = 0;
    bool closed_ = false;
    std::size_t ended_ = 0;  // not dropped
    std::int64_t endedMost_ = 0;
    std::array<bool, 2> endedOfKind_{};  // by Kind, not dropped
    SpareHands hands_;
};

// Tells the book of one job's counts.
class JobWatch final : public AttemptCountWatch {
public:
    JobWatch(SpreadBook& book, std::size_t job) : book_(book), job_(job) {}
    void Counted(std::int64_t work, std::int64_t steps) override { book_.Counted(job_, work, steps); }

private:
    SpreadBook& book_;
    std::size_t job_;
};

// Runs the leading attempts of every riser on up to `threads` threads, the calling one included,
// sharing one memo per riser: a memo only ever gives back what the step would work out again, so
// an attempt's result does not depend on the thread that ran it or on what the others had
// finished. An attempt that ran out of memory stays empty; any other failure is raised again on
// the calling thread.
std::vector<std::vector<std::optional<LayoutResult>>> RunLeadingAttempts(
    const SearchInputs& in, std::span<const RiserPlan> risers, std::span<SearchMemo* const> memos,
    const AttemptPlan& plan, std::size_t threads, AttemptWorks& works)
{
    const std::size_t flags = in.polarFlags.size();
    std::vector<std::vector<std::optional<LayoutResult>>> outcomes(risers.size());
    works.assign(risers.size(), std::vector<AttemptCount>(in.variants.size() * flags));
    // The jobs in the order the attempts start (see AttemptPlan::StartOrder): a riser's plain ones,
    // then its polar-ring ones, each by its place among the riser's leading ones as they rank.
    std::vector<AttemptJob> jobs;
    std::vector<std::pair<std::size_t, std::size_t>> after;
    std::vector<std::vector<std::size_t>> ranked(risers.size());  // the leading variants, once known
    for (std::size_t r = 0; r < risers.size(); ++r) {
        outcomes[r].resize(in.variants.size() * flags);
        const std::size_t plainFrom = jobs.size();
        for (const PlannedAttempt& a : plan.StartOrder(r, {}))
            if (a.flag == 0 && risers[r].leaders[a.variant] == a.variant)
                jobs.push_back({r, a.variant, 0});
        const std::size_t plainTo = jobs.size();
        after.resize(plainTo);
        for (std::size_t f = 1; f < flags; ++f) {
            for (std::size_t place = 0; place < plainTo - plainFrom; ++place) {
                jobs.push_back({r, place, f});
                after.emplace_back(plainFrom, plainTo);
            }
        }
    }
    std::vector<bool> taken(jobs.size(), false);
    const auto starting = [&](std::size_t j) {
        taken[j] = true;
        AttemptJob& job = jobs[j];
        if (job.flag == 0)
            return;
        std::vector<std::size_t>& leading = ranked[job.riser];
        if (leading.empty()) {
            const std::vector<std::size_t>& leaders = risers[job.riser].leaders;
            for (const PlannedAttempt& a : plan.StartOrder(
                     job.riser, RankPlainAttempts(PlainResults(outcomes[job.riser], leaders, plan))))
                if (a.flag == job.flag && leaders[a.variant] == a.variant)
                    leading.push_back(a.variant);
        }
        job.variant = leading[job.variant];
    };
    SpreadBook book(in, std::move(after), starting);
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto runJob = [&](std::size_t j) {
        const AttemptJob& job = jobs[j];
        bool reported = false;
        try {
            SolverContextScope scope(nullptr, in.clearance);
            JobWatch watch(book, j);
            CurrentSolverContext().dropped = &book.Dropped(j);
            CurrentSolverContext().watch = &watch;
            SpareHandsScope hands(&book.Hands());
            const MemoRoomScope room;
            SearchMemoScope memoScope(memos[job.riser]);
            struct Count {  // also when the attempt throws
                SpreadBook& book;
                std::size_t j;
                AttemptCount before;
                bool& reported;
                ~Count()
                {
                    book.Ended(j, CountSince(before));
                    reported = true;
                }
            } count{book, j, CountNow(), reported};
            outcomes[job.riser][job.variant * flags + job.flag] =
                RunAttempt(in, risers[job.riser].arm, job.variant, job.flag);
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
        if (!reported)  // failed before it began
            book.Ended(j, {});
    };
    const auto work = [&] {
        while (const std::optional<std::size_t> j = book.Take())
            runJob(*j);
        book.LendUntilEnded();
    };
    // A short search finishes on the calling thread alone. One still running after the spread
    // time gets pool threads for the attempts not yet begun, called by a watcher that then helps
    // too; the attempts run first have filled the memo the later ones mostly take their steps
    // from.
    const auto spread = std::make_shared<SpreadGate>();
    const auto help = [spread, &work] {
        if (!spread->Enter())
            return;
        work();
        spread->Leave();
    };
    if (threads > 1 && jobs.size() > 1) {
        const std::chrono::nanoseconds spreadAfter(t_spreadAfterNs);
        const auto watch = [spread, spreadAfter, &book, threads, &help, &work] {
            if (!spread->EnterAfter(spreadAfter))
                return;
            const std::size_t left = book.Left();
            const std::size_t joining = std::min(threads - 1, left);
            try {
                for (std::size_t t = 1; t < joining; ++t)
                    WorkerPool::Shared().Post(help);
            } catch (...) {  // no more memory: the threads running finish the work
            }
            work();
            spread->Leave();
        };
        try {
            WorkerPool::Shared().Post(watch);
        } catch (...) {  // no pool: one after another
        }
    }
    work();
    spread->CloseAndWait();
    if (failure)
        std::rethrow_exception(failure);
    for (std::size_t j = 0; j < jobs.size(); ++j)
        if (taken[j])  // one not taken may not know its variant
            works[jobs[j].riser][plan.Slot({jobs[j].riser, jobs[j].variant, jobs[j].flag})] = book.Done(j);
    return outcomes;
}

// The search with its attempts spread over threads: the same attempts as one after another,
// compared in the same order, so the same result.
LayoutResult RunSpreadSearch(const SearchInputs& in, const ArmModel& arm,
                             std::span<const Length> riserHeights, std::size_t threads, SearchWork& work,
                             const SearchWork* earlier, const MoldIndexMap& earlierMap)
{
    std::vector<RiserPlan> risers;
    risers.reserve(riserHeights.size());
    for (const Length riser : riserHeights) {
        RiserPlan plan{CopyArmWithRiser(arm, riser), {}};
        plan.leaders = AlikeVariantLeaders(in.variants, in.molds, PlacedQuantities(in), in.manualMoves,
                                           plan.arm, OneMoldInAnyOrder(riserHeights.size(), in));
        risers.push_back(std::move(plan));
    }
    const AttemptPlan plan = PlanAttempts(risers.size(), in.variants.size(), in.polarFlags.size());
    std::vector<SearchMemo*> memos;
    for (const RiserPlan& riserPlan : risers) {
        memos.push_back(&work.AddMemo(riserPlan.arm, earlier, earlierMap));
        memos.back()->sharedByThreads = true;
    }
    AttemptWorks works;
    const std::vector<std::vector<std::optional<LayoutResult>>> outcomes =
        RunLeadingAttempts(in, risers, memos, plan, threads, works);

    const std::size_t flags = in.polarFlags.size();
    // The attempts the budgets let start, taken in the order they start in.
    std::vector<std::vector<bool>> started(risers.size(),
                                           std::vector<bool>(in.variants.size() * flags, false));
    SearchCount searchCount;
    bool workCut = false;
    for (std::size_t r = 0; r < risers.size() && !workCut; ++r) {
        // The budget ends this walk before the polar-ring attempts of a riser whose plain ones did
        // not all end (their ranking is then not the one the jobs took).
        const std::vector<std::size_t> ranked =
            RankPlainAttempts(PlainResults(outcomes[r], risers[r].leaders, plan));
        for (const PlannedAttempt& a : plan.StartOrder(r, ranked)) {
            if (searchCount.Spent(in)) {
                workCut = true;
                break;
            }
            started[r][plan.Slot(a)] = true;
            if (risers[r].leaders[a.variant] == a.variant)
                searchCount.Add(works[r][plan.Slot(a)]);
        }
    }
    LayoutResult best;
    bool haveResult = false;
    {
        for (const PlannedAttempt& a : plan.compareOrder) {
            const std::size_t r = a.riser;
            const std::size_t v = a.variant;
            const std::size_t f = a.flag;
            {
                if (!started[r][plan.Slot(a)])
                    continue;
                const std::size_t leader = risers[r].leaders[v];
                const std::optional<LayoutResult>& ran = outcomes[r][leader * flags + f];
                std::optional<LayoutResult> result;
                if (ran) {
                    result = *ran;
                    if (leader != v)
                        result->strategy = AttemptStrategy(risers[r].arm, !in.manualMoves.empty(),
                                                           in.variants[v], AttemptOptions(in, f));
                } else if (leader != v) {
                    try {  // its leader ran out of memory, so it runs on its own
                        SolverContextScope scope(nullptr, in.clearance);
                        SearchMemoScope memoScope(memos[r]);
                        result = RunAttempt(in, risers[r].arm, v, f);
                    } catch (const std::bad_alloc&) {
                    } catch (const std::length_error&) {}
                }
                if (result && (!haveResult || IsBetterLayoutResult(*result, best))) {
                    best = std::move(*result);
                    haveResult = true;
                }
            }
        }
    }
    if (!haveResult)
        return MakeOutOfMemoryResult(in.options);
    if (workCut)
        NoteSearchWorkSpent(best, in.options);
    return best;
}

}  // namespace

AttemptPlan PlanAttempts(std::size_t risers, std::size_t variants, std::size_t flags)
{
    AttemptPlan plan;
    plan.variants = variants;
    plan.flags = flags;
    for (std::size_t r = 0; r < risers; ++r)
        for (std::size_t v = 0; v < variants; ++v)
            for (std::size_t f = 0; f < flags; ++f)
                plan.compareOrder.push_back({r, v, f});
    return plan;
}

std::vector<PlannedAttempt> AttemptPlan::StartOrder(std::size_t riser,
                                                    std::span<const std::size_t> ranked) const
{
    std::vector<PlannedAttempt> order;
    for (std::size_t f = 0; f < flags; ++f)
        for (std::size_t i = 0; i < variants; ++i)
            order.push_back({riser, f == 0 || ranked.size() != variants ? i : ranked[i], f});
    return order;
}

std::vector<std::size_t> RankPlainAttempts(std::span<const LayoutResult* const> plain)
{
    std::vector<std::size_t> left;
    std::vector<std::size_t> missing;
    for (std::size_t v = 0; v < plain.size(); ++v)
        (plain[v] ? left : missing).push_back(v);
    // Each place takes the one the search's comparison would keep of those left: its tolerances
    // make no strict order to sort by.
    std::vector<std::size_t> ranked;
    while (!left.empty()) {
        auto best = left.begin();
        for (auto it = left.begin() + 1; it != left.end(); ++it)
            if (IsBetterLayoutResult(*plain[*it], *plain[*best]))
                best = it;
        ranked.push_back(*best);
        left.erase(best);
    }
    ranked.insert(ranked.end(), missing.begin(), missing.end());
    return ranked;
}

std::vector<Length> ListRiserHeights(const ArmModel& arm, const SolveOptions& options)
{
    std::vector<Length> heights{0};
    if (IsOffsetArm(arm) && options.qUseOffsetArmRiser) {
        for (const Length h : arm.offsetRiserHeights) {
            if (h > 0)
                heights.push_back(h);
        }
    }
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    return heights;
}

std::vector<SequenceVariant> BuildVariantList(const SolveOptions& options)
{
    using enum SequenceVariant;
    std::vector<SequenceVariant> variants{Tightness, Area, Balance, LongSide};
    if (options.searchMode == SearchMode::Balanced || options.searchMode == SearchMode::Deep
        || options.qUseSequenceVns)
        variants.insert(variants.end(), {SmallArea, Loose, AlternatingArea, VnsTightSwap, CompactTightness,
                                         GridContact, EdgeSeed, VnsWindow3});
    if (options.searchMode == SearchMode::Deep || options.qUseEvolutionaryDecoder)
        variants.insert(variants.end(), {Light, EvoSmallBias, VnsWindow5, VnsWindow7});
    if (options.maxSequenceVariants > 0
        && static_cast<std::size_t>(options.maxSequenceVariants) < variants.size())
        variants.resize(static_cast<std::size_t>(options.maxSequenceVariants));
    return variants;
}

std::vector<bool> BuildPolarRingFlags(const SolveOptions& options)
{
    if (options.qUsePolarRings)
        return {false, true};
    return {false};
}

bool IsBetterLayoutResult(const LayoutResult& a, const LayoutResult& b)
{
    if (a.placedCount != b.placedCount)
        return a.placedCount > b.placedCount;
    if (a.feasible != b.feasible)
        return a.feasible;
    if (const int c = CompareSmaller(a.centerOfGravity3dOffset, b.centerOfGravity3dOffset, 1e-4))
        return c < 0;
    if (const int c = CompareSmaller(a.planarOffset, b.planarOffset, 1e-4))
        return c < 0;
    if (const int c = CompareSmaller(a.spiderUtilization, b.spiderUtilization, 1e-7))
        return c > 0;
    if (const int c = CompareSmaller(a.usedArea, b.usedArea, 1e-4))
        return c > 0;
    if (const int c = CompareSmaller(a.secondMoment, b.secondMoment, 1e-4))
        return c < 0;
    if (a.offsetArmRiserHeight != b.offsetArmRiserHeight)
        return a.offsetArmRiserHeight < b.offsetArmRiserHeight;
    return false;
}

namespace {

// One multi-start search, its memos added to `work`, reading `earlier` through the map.
LayoutResult SearchOnce(const SearchInputs& in, const ArmModel& arm, const SearchDeadline& deadline,
                        SearchWork& work, const SearchWork* earlier, const MoldIndexMap& earlierMap)
{
    const SolveOptions& opts = in.options;
    const std::span<const ManualMove> manualMoves = in.manualMoves;
    const std::span<const SequenceVariant> variants = in.variants;
    const std::vector<bool>& polarFlags = in.polarFlags;
    SearchStats stats;
    stats.enabled = opts.collectStats;
    stats.timeBudgetMs = opts.timeBudgetMs;
    const std::int64_t startNs = SteadyClockNs();
    // Restores the caller's context on every way out, unwinding included.
    SolverContextScope scope(opts.collectStats ? &stats : nullptr, in.clearance);
    // Spread only when nothing depends on timing or counting: a deadline stops whichever
    // attempts happen to run late, and counted work is counted one attempt after another.
    if (t_attemptThreads > 1 && !deadline.active && !opts.collectStats) {
        const std::vector<Length> risers = ListRiserHeights(arm, opts);
        return RunSpreadSearch(in, arm, risers, static_cast<std::size_t>(t_attemptThreads), work, earlier,
                               earlierMap);
    }
    const std::vector<std::int32_t> placedQuantities = PlacedQuantities(in);
    LayoutResult best;
    bool haveResult = false;
    // Whether an attempt has ended with a layout, and whether one placed every copy.
    bool anyRan = false;
    bool anyPlacedAll = false;
    // The counts of the attempts made so far, in their order; past the search's budgets no more start.
    SearchCount searchCount;
    bool workCut = false;
    const auto searchWorkSpent = [&] {
        workCut = workCut || searchCount.Spent(in);
        return workCut;
    };
    // A search asked only whether every copy is placed has its answer at the first attempt placing all.
    const auto placedAll = [&] { return in.end == SearchEnd::FirstPlacingAll && anyPlacedAll; };
    const std::size_t flags = polarFlags.size();
    const std::vector<Length> riserHeights = ListRiserHeights(arm, opts);
    const AttemptPlan plan = PlanAttempts(riserHeights.size(), variants.size(), flags);
    for (std::size_t r = 0; r < riserHeights.size(); ++r) {
        const Length riser = riserHeights[r];
        if (placedAll() || searchWorkSpent())
            break;
        if (anyRan && IsDeadlinePassed(deadline)) {
            if (opts.collectStats)
                AddSearchCount(stats.timedOutBreaks);
            break;
        }
        const ArmModel armCopy = CopyArmWithRiser(arm, riser);
        SearchMemoScope memoScope(&work.AddMemo(armCopy, earlier, earlierMap));
        // Counted work is done as counted, so only an uncounted search takes results over; either
        // way an attempt alike an earlier one adds nothing to the search's work.
        const std::vector<std::size_t> alike =
            AlikeVariantLeaders(variants, in.molds, placedQuantities, in.manualMoves, armCopy,
                                OneMoldInAnyOrder(riserHeights.size(), in));
        const std::vector<std::size_t> leaders = opts.collectStats ? std::vector<std::size_t>() : alike;
        // The riser's results by variant and flag: its attempts start with every variant's plain one
        // and then the polar-ring ones as the plain ones ranked, and are compared variant by variant
        // once they have ended.
        std::vector<std::optional<LayoutResult>> results(variants.size() * flags);
        std::vector<PlannedAttempt> order = plan.StartOrder(r, {});
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i == variants.size())
                order = plan.StartOrder(r, RankPlainAttempts(PlainResults(results, alike, plan)));
            const PlannedAttempt& a = order[i];
            const std::size_t f = a.flag;
            const std::size_t v = a.variant;
            {
                if (placedAll() || searchWorkSpent())
                    break;
                if (anyRan && IsDeadlinePassed(deadline)) {
                    // One break for each variant that leaves an attempt out.
                    const std::size_t cut =
                        f + 1 < flags ? variants.size() : variants.size() - i % variants.size();
                    for (std::size_t c = 0; opts.collectStats && c < cut; ++c)
                        AddSearchCount(stats.timedOutBreaks);
                    break;
                }
                if (opts.collectStats)
                    AddSearchCount(stats.attempts);
                SolveOptions attemptOptions = CopySolveOptions(opts);
                attemptOptions.qUsePolarRings = polarFlags[f];
                const AttemptCount countBefore = CountNow();
                try {
                    const std::size_t leader = leaders.empty() ? v : leaders[v];
                    const std::optional<LayoutResult>& leaderResult = results[plan.Slot({r, leader, f})];
                    std::optional<LayoutResult>& result = results[plan.Slot(a)];
                    if (leader != v && leaderResult.has_value()) {
                        // An alike attempt runs step for step as its leader did; only the name differs.
                        result = *leaderResult;
                        result->strategy =
                            AttemptStrategy(armCopy, !manualMoves.empty(), variants[v], attemptOptions);
                    } else {
                        result = SolveLayoutAttempt(in.molds, in.quantities, armCopy, manualMoves,
                                                    variants[v], attemptOptions, &deadline, in.heldBackMold);
                    }
                    anyRan = true;
                    anyPlacedAll = anyPlacedAll || result->feasible;
                } catch (const std::bad_alloc&) {
                    // This attempt is lost; the others may still fit in memory.
                } catch (const std::length_error&) {}
                if (alike[v] == v)
                    searchCount.Add(CountSince(countBefore));
            }
        }
        for (const PlannedAttempt& a : plan.compareOrder) {
            if (a.riser != r)
                continue;
            std::optional<LayoutResult>& result = results[plan.Slot(a)];
            if (result && (!haveResult || IsBetterLayoutResult(*result, best))) {
                best = std::move(*result);
                haveResult = true;
            }
        }
        // A search stopped here stops at the next riser's checks, a deadline counting its break there.
    }
    if (!haveResult)
        return MakeOutOfMemoryResult(opts);
    if (workCut)
        NoteSearchWorkSpent(best, opts);
    if (opts.collectStats) {
        stats.elapsedMs = static_cast<double>(SteadyClockNs() - startNs) / 1000000.0;
        best.searchStats = stats;
    }
    return best;
}

bool LeftSomeOver(const LayoutResult& result)
{
    switch (result.resultCode) {
    case SolveStatus::Envelope:
    case SolveStatus::NoRoom:
    case SolveStatus::EnvelopeAndNoRoom:
    case SolveStatus::ArmLoad: return result.placedCount < result.requestedCount;
    default: return false;
    }
}

// Searching again without one copy of each kind placed more copies in about one small request in
// ten of a seeded sweep, at twice the processor time; on a request of hundreds of copies or dozens
// of kinds each such search costs as much as the request's own, so only small requests make them.
constexpr std::int64_t kHeldBackMostCopies = 64;
constexpr std::size_t kHeldBackMostKinds = 8;

std::int64_t RequestedCopies(std::span<const std::int32_t> quantities)
{
    std::int64_t copies = 0;
    for (const std::int32_t q : quantities)
        copies += std::max(q, 0);
    return copies;
}

// For each kind of mold requested (copies of one record are one kind, whichever index holds
// them), its last requested index: the copy a held-back search leaves out.
std::vector<std::int32_t> HeldBackCandidates(std::span<const MoldRecord> molds,
                                             std::span<const std::int32_t> quantities)
{
    const std::size_t count = std::min(molds.size(), quantities.size());
    std::vector<bool> seen(count, false);
    std::vector<std::int32_t> held;
    for (std::size_t i = 0; i < count; ++i) {
        if (seen[i] || quantities[i] <= 0)
            continue;
        std::size_t last = i;
        for (std::size_t j = i; j < count; ++j) {
            if (quantities[j] > 0 && !seen[j] && SameMoldForSearch(molds[j], molds[i])) {
                seen[j] = true;
                last = j;
            }
        }
        held.push_back(static_cast<std::int32_t>(last));
    }
    return held;
}

}  // namespace

// A greedy search can do worse with one copy more: the added copy changes the order the passes
// meet the others in, and a copy that fitted is left over. So a search that leaves two copies or
// more over also searches without one copy of each kind it asks for, in turn, and keeps a layout
// that places more, until one leaves a single copy over; only a small request does (see
// kHeldBackMostCopies). Which copies it tries depends on the request alone, never on what was
// solved before it.
LayoutResult RunLayoutSearch(std::span<const MoldRecord> molds, std::span<const std::int32_t> quantities,
                             const ArmModel& arm, std::span<const ManualMove> manualMoves,
                             const SolveOptions& options, const SearchSharing& sharing, SearchEnd end)
{
    try {
        const SolveOptions opts = CopyNormalizedSearchOptions(options);
        const SearchDeadline deadline = MakeSearchDeadline(opts);
        const std::vector<SequenceVariant> variants = BuildVariantList(opts);
        const std::vector<bool> polarFlags = BuildPolarRingFlags(opts);
        SearchInputs in{
            molds, quantities, manualMoves, variants, polarFlags, opts, EffectiveClearances(opts).target};
        in.end = end;
        in.budget = CurrentSolveBudgets().searchSteps;

        // The search's memos, one per riser: its work, which it leaves when asked.
        const MoldIndexMap earlierMap =
            sharing.from ? MapMoldIndices(molds, sharing.from->molds) : MoldIndexMap();
        auto work = std::make_shared<SearchWork>();
        work->clearance = in.clearance;
        work->molds.assign(molds.begin(), molds.end());
        LayoutResult best = SearchOnce(in, arm, deadline, *work, sharing.from, earlierMap);

        // Only a layout that leaves two copies or more over can place fewer than the request less
        // one copy did; one that leaves a single copy over already places as many as any such request.
        const auto mayHaveDropped = [&] { return best.placedCount < best.requestedCount - 1; };
        const std::vector<std::int32_t> heldBack =
            manualMoves.empty() && LeftSomeOver(best) && mayHaveDropped()
                    && RequestedCopies(quantities) <= kHeldBackMostCopies
                ? HeldBackCandidates(molds, quantities)
                : std::vector<std::int32_t>();
        if (!heldBack.empty() && heldBack.size() <= kHeldBackMostKinds) {
            // They read the work this search read, or else its own.
            const SearchWork* heldEarlier = sharing.from ? sharing.from : work.get();
            const MoldIndexMap heldMap = sharing.from ? earlierMap : MapMoldIndices(molds, molds);
            for (const std::int32_t held : heldBack) {
                if (IsDeadlinePassed(deadline) || !mayHaveDropped())
                    break;
                in.heldBackMold = held;
                SearchWork heldWork;
                heldWork.clearance = in.clearance;
                LayoutResult other = SearchOnce(in, arm, deadline, heldWork, heldEarlier, heldMap);
                if (other.placedCount > best.placedCount)
                    best = std::move(other);
            }
        }
        if (sharing.keep) {
            work->ForgetEarlier();
            *sharing.keep = std::move(work);
        }
        return best;
    } catch (const std::bad_alloc&) {
        return MakeOutOfMemoryResult(options);
    } catch (const std::length_error&) {
        return MakeOutOfMemoryResult(options);
    }
}

AttemptThreadsScope::AttemptThreadsScope(std::int32_t threads, std::int64_t spreadAfterNs)
    : previousThreads_(t_attemptThreads), previousSpreadAfterNs_(t_spreadAfterNs)
{
    const auto cores = static_cast<std::int32_t>(HardwareThreads());
    t_attemptThreads = std::clamp(threads, 1, cores);
    t_spreadAfterNs = spreadAfterNs;
}

AttemptThreadsScope::~AttemptThreadsScope()
{
    t_attemptThreads = previousThreads_;
    t_spreadAfterNs = previousSpreadAfterNs_;
}

std::int64_t AttemptsStartedOnProjection()
{
    return g_startedOnProjection.load(std::memory_order_relaxed);
}

std::int64_t AttemptsDropped()
{
    return g_dropped.load(std::memory_order_relaxed);
}

std::int32_t CurrentAttemptThreads()
{
    return t_attemptThreads;
}

LayoutResult RunLayoutSearchUnconstrained(std::span<const MoldRecord> molds,
                                          std::span<const std::int32_t> quantities, const ArmModel& arm,
                                          const SolveOptions& options, const SearchSharing& sharing)
{
    return RunLayoutSearch(molds, quantities, arm, {}, options, sharing);
}
