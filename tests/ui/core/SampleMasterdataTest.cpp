// The window core on the real solver and the bundled sample masterdata.

#include "model/ArmGeometry.h"
#include "model/CoreBudget.h"
#include "model/LayoutMetrics.h"
#include "model/PlacementRules.h"
#include "solver/LayoutRequest.h"
#include "solver/SearchDriver.h"
#include "tests/ui/support/UiTestDoubles.h"
#include "ui/core/PageSolver.h"
#include "ui/core/PageTexts.h"
#include "ui/core/PaneEdit.h"
#include "workbooks/MasterdataLoad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

namespace {

constexpr std::int32_t kDrum = 4;
constexpr std::int32_t kFishBin = 11;
constexpr std::int32_t kCoolerBox = 12;

// A rig on the sample masterdata whose solver is the real one.
struct SampleRig : ControllerRig {
    // With `twins`, every mold is listed twice more after the sample's own, under other names,
    // numbers and colours, and the page solves at the program's default clearances.
    explicit SampleRig(ProbeRunMode mode, bool twins = false)
    {
        masterdata = LoadMasterdata(QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"));
        const std::size_t own = masterdata.molds.size();
        for (int twin = 1; twins && twin <= 2; ++twin) {
            for (std::size_t i = 0; i < own; ++i) {
                MoldRecord copy = masterdata.molds[i];
                copy.name += QStringLiteral(" twin %1").arg(twin);
                copy.seq += static_cast<std::int32_t>(twin * own);
                copy.sheetRow += static_cast<std::int32_t>(twin * own);
                copy.colorRgb = 0x102030 * twin;
                masterdata.molds.push_back(copy);
            }
        }
        solver.answer = [](PageSolveKind kind, const PageSolveInput& input) {
            return SolverPageSolver().Solve(kind, input);
        };
        settings.solve.clearanceMin = twins ? 150000 : 50000;
        settings.solve.clearanceTarget = twins ? 300000 : 100000;
        controller.Pipeline().SetProbeRunMode(mode);
        Start();
    }

    std::int32_t ArmIndex(const QString& model, ArmKind kind) const
    {
        for (std::size_t i = 0; i < masterdata.arms.size(); ++i)
            if (masterdata.arms[i].model == model && masterdata.arms[i].kind == kind)
                return static_cast<std::int32_t>(i);
        return -1;
    }

    // Page 1 back as `solved`, with copy i of the pane selected and the edit buttons refreshed.
    LayoutPage& SelectOn(const LayoutPage& solved, ViewPane pane, std::size_t i)
    {
        LayoutPage& page = Page(1);
        page = solved;
        page.activeViewPane = pane;
        page.selectedRectIndex = static_cast<std::int32_t>(i);
        controller.Pipeline().Views().UpdateViewLabel(page);
        return page;
    }

    // The page's rules in a search mode at a clearance pair, as the settings give them.
    void SetRules(SearchMode mode, Length minimum, Length target)
    {
        SolveOptions rules = controller.BuildPageSolveOptions();
        rules.searchMode = mode;
        rules.clearanceMin = minimum;
        rules.clearanceTarget = target;
        ApplySearchModeFloors(rules);
        Page(1).rules = rules;
    }

    // Types a quantity into a row's box as a user would.
    void TypeQuantity(std::int32_t row, std::int32_t quantity)
    {
        const ControlRef box{ControlKind::QuantityBox, 1, row, 0};
        view.boxes[box].text = QString::number(quantity);
        controller.QuantityEditChange(box);
    }

    void Request(std::int32_t arm, std::vector<std::pair<std::int32_t, std::int32_t>> copies)
    {
        std::vector<std::int32_t> quantities(controller.FindPage(1)->molds.size(), 0);
        for (const auto& [mold, quantity] : copies)
            quantities.at(static_cast<std::size_t>(mold)) = quantity;
        ASSERT_TRUE(controller.SetPageRequest(1, arm, quantities));
    }
};

// Every placed copy stands where the placement rules allow it at the result's clearance.
void ExpectEveryCopyAllowed(const LayoutPage& page)
{
    const ArmModel arm = CopyArmWithResultRiser(page.result, *SelectedArm(page));
    for (const SpiderSide side : {SpiderSide::Upper, SpiderSide::Lower}) {
        const bool upper = side == SpiderSide::Upper;
        const std::vector<PlacedMold>& list =
            upper ? UpperOrSinglePlacements(page.result) : LowerPlacements(page.result);
        for (std::size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(CheckPlacement(page.result, page.molds, arm, side, static_cast<std::int32_t>(i),
                                     list[i], page.result.solveClearance),
                      PlacementCheck::Allowed)
                << (upper ? "upper " : "lower ") << i;
    }
}

}  // namespace

TEST(SampleMasterdataPage, ThreeMoldsSolveFeasibleOnAStraightAndAnOffsetArm)
{
    SampleRig rig(ProbeRunMode::Concurrent);
    ASSERT_EQ(rig.masterdata.molds.size(), 13u);
    ASSERT_EQ(rig.masterdata.molds[kDrum].name, QStringLiteral("Drum 200 L"));
    ASSERT_EQ(rig.masterdata.molds[kFishBin].name, QStringLiteral("Fish bin"));
    ASSERT_EQ(rig.masterdata.molds[kCoolerBox].name, QStringLiteral("Cooler box"));
    struct Case {
        QString model;
        ArmKind kind;
    };
    for (const Case& c : {Case{QStringLiteral("RS-3800 Twin"), ArmKind::Straight},
                          Case{QStringLiteral("RS-3800 Twin"), ArmKind::Offset}}) {
        const std::int32_t arm = rig.ArmIndex(c.model, c.kind);
        ASSERT_GE(arm, 0) << c.model.toStdString();
        rig.Request(arm, {{kDrum, 1}, {kFishBin, 1}, {kCoolerBox, 1}});
        const LayoutPage& page = rig.Page(1);
        EXPECT_TRUE(page.result.feasible)
            << c.model.toStdString() << ": " << page.result.reason.toStdString();
        EXPECT_EQ(page.result.placedCount, 3);
        EXPECT_EQ(page.result.requestedCount, 3);
        EXPECT_EQ(page.loadedCounts[kDrum], 1);
        EXPECT_EQ(page.loadedCounts[kFishBin], 1);
        EXPECT_EQ(page.loadedCounts[kCoolerBox], 1);
        EXPECT_TRUE(page.statusText.isEmpty());
        EXPECT_TRUE(page.result.meetsTarget);
        if (c.kind == ArmKind::Offset) {
            EXPECT_TRUE(LowerPlacements(page.result).empty());  // one spider
        }
        ExpectEveryCopyAllowed(page);
        // Some row still takes one more copy on an arm this size.
        const std::vector<RowMark>& marks = rig.view.shownPages[1].view.rowMarks;
        ASSERT_EQ(marks.size(), 13u);
        EXPECT_EQ(marks[kCoolerBox].fit, RowFit::OneMoreFits);
    }
}

TEST(SampleMasterdataPage, ConcurrentProbesGiveTheSameAnswersAsSequentialOnes)
{
    SampleRig sequential(ProbeRunMode::Sequential);
    SampleRig concurrent(ProbeRunMode::Concurrent);
    const std::int32_t arm = sequential.ArmIndex(QStringLiteral("RS-3800 Twin"), ArmKind::Straight);
    const std::vector<std::pair<std::int32_t, std::int32_t>> copies{
        {kDrum, 3}, {kFishBin, 2}, {kCoolerBox, 4}, {8, 1}};
    sequential.Request(arm, copies);
    concurrent.Request(arm, copies);
    const LayoutPage& a = sequential.Page(1);
    const LayoutPage& b = concurrent.Page(1);
    EXPECT_EQ(a.alternatives, b.alternatives);
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.view, b.view);
    EXPECT_EQ(sequential.solver.Calls().size(), concurrent.solver.Calls().size());

    // The memory's batch on its own, over every row of the page.
    std::vector<PageSolveCall> calls;
    for (std::size_t row = 0; row < a.molds.size(); ++row) {
        PageSolveCall call;
        call.input.molds = a.molds;
        call.input.quantities = a.quantities;
        call.input.quantities[row] += 1;
        call.input.arm = a.arms[static_cast<std::size_t>(arm)];
        call.input.options = a.rules;
        calls.push_back(call);
    }
    const SolverPageSolver solver;
    SolveMemo one;
    SolveMemo many;
    EXPECT_EQ(one.SolveAll(solver, calls, ProbeRunMode::Sequential),
              many.SolveAll(solver, calls, ProbeRunMode::Concurrent));
    EXPECT_EQ(many.Misses(), static_cast<std::int64_t>(calls.size()));
}

// The attempt threads each solve of a batch was given.
class AttemptThreadsSeen : public IPageSolver {
public:
    LayoutResult Solve(PageSolveKind, const PageSolveInput&) const override
    {
        const std::lock_guard lock(mutex_);
        seen_.push_back(CurrentAttemptThreads());
        return {};
    }
    std::vector<std::int32_t> Take() const
    {
        const std::lock_guard lock(mutex_);
        return std::exchange(seen_, {});
    }

private:
    mutable std::mutex mutex_;
    mutable std::vector<std::int32_t> seen_;
};

TEST(SolveMemo, TheCoresFewerCallsLeaveFreeGoToTheirSearches)
{
    const auto cores = static_cast<std::int32_t>(HardwareThreads());
    const auto batch = [](std::size_t count) {
        std::vector<PageSolveCall> calls(count);
        for (std::size_t i = 0; i < count; ++i)
            calls[i].input.quantities = {static_cast<std::int32_t>(i)};
        return calls;
    };
    const AttemptThreadsSeen solver;
    SolveMemo memo;
    memo.SolveAll(solver, batch(1), ProbeRunMode::Concurrent);
    EXPECT_EQ(solver.Take(), std::vector<std::int32_t>{cores});
    memo.Clear();
    memo.SolveAll(solver, batch(1), ProbeRunMode::Sequential);
    EXPECT_EQ(solver.Take(), std::vector<std::int32_t>{1});
    memo.Clear();
    const std::size_t many = 2 * static_cast<std::size_t>(cores);
    memo.SolveAll(solver, batch(many), ProbeRunMode::Concurrent);
    EXPECT_EQ(solver.Take(), std::vector<std::int32_t>(many, 1));
    EXPECT_EQ(CurrentAttemptThreads(), 1);  // the caller's own count is left as it was
}

// Every row probe of an edit starts from the work the page's own solves left, and answers exactly
// as the same solve started from nothing.
TEST(SampleMasterdataPage, RowProbesStartingFromThePagesWorkAnswerAsSolvedAlone)
{
    SampleRig rig(ProbeRunMode::Concurrent);
    std::mutex mutex;
    std::size_t atPageClearances = 0;
    std::size_t startedFromWork = 0;
    std::size_t differing = 0;
    const ClearancePair page = PageClearances(rig.Page(1).rules);
    ASSERT_LT(page.floor, page.effective);
    rig.solver.answer = [&](PageSolveKind kind, const PageSolveInput& input) {
        const std::shared_ptr<const PageSolveWork> work = input.work.startFrom.lock();
        const LayoutResult result = SolverPageSolver().Solve(kind, input);
        if (work) {
            PageSolveInput alone = input;
            alone.work = {};
            const bool same = SolverPageSolver().Solve(kind, alone) == result;
            std::lock_guard lock(mutex);
            // The page solved at its target and floor; a probe's bisection between them starts afresh.
            const Length clearance = EffectiveClearances(input.options).target;
            if (clearance == page.effective || clearance == page.floor) {
                ++atPageClearances;
                startedFromWork += work->At(clearance) ? 1 : 0;
            }
            differing += same ? 0 : 1;
        }
        return result;
    };
    struct Case {
        ArmKind kind;
        std::vector<std::pair<std::int32_t, std::int32_t>> copies;
    };
    for (const Case& c : {Case{ArmKind::Straight, {{kDrum, 2}, {kFishBin, 2}, {kCoolerBox, 3}, {8, 1}}},
                          Case{ArmKind::Offset, {{kDrum, 1}, {kFishBin, 1}, {kCoolerBox, 2}}}}) {
        atPageClearances = startedFromWork = differing = 0;
        rig.Request(rig.ArmIndex(QStringLiteral("RS-3800 Twin"), c.kind), c.copies);
        rig.controller.Pipeline().Probes().SettleRowMarks();
        const LayoutPage& solved = rig.Page(1);
        ASSERT_TRUE(solved.result.feasible);
        // Every probe but those of copies the solver surely leaves unplaced solves at the target; one
        // short there also solves at the floor.
        double requestedKg = 0;
        for (const auto& [mold, quantity] : c.copies)
            requestedKg += quantity * solved.molds[static_cast<std::size_t>(mold)].weightKg;
        const auto probed =
            std::count_if(solved.molds.begin(), solved.molds.end(), [&](const MoldRecord& mold) {
                return !OneMoreNeverPlaced(mold, *SelectedArm(solved), requestedKg);
            });
        EXPECT_GE(probed, 8);
        EXPECT_GE(atPageClearances, static_cast<std::size_t>(probed));
        EXPECT_EQ(startedFromWork, atPageClearances);
        EXPECT_EQ(differing, 0u);
    }
}

// A copy's list on the spider of a 2D pane.
const std::vector<PlacedMold>& PaneList(const LayoutPage& page, ViewPane pane)
{
    return *PanePlacements(page.result, pane);
}

ViewPane Across(ViewPane pane)
{
    return PaneOfSpider(OtherSide(*SpiderOfPane(pane)));
}

// Two drums and four cooler boxes on RS-3200, every copy of both spiders turned in turn: Rotate
// is enabled exactly when the click acts; a turned copy keeps its centre and the other spider
// stays as it was.
TEST(SampleMasterdataPage, EveryTurnKeepsItsCentreAndTheOtherSpiderAndRotateSaysSoBeforehand)
{
    SampleRig rig(ProbeRunMode::Concurrent);
    const std::int32_t arm = rig.ArmIndex(QStringLiteral("RS-3200"), ArmKind::Straight);
    ASSERT_GE(arm, 0);
    rig.Request(arm, {{kDrum, 2}, {kCoolerBox, 4}});
    const LayoutPage solved = rig.Page(1);
    ASSERT_TRUE(solved.result.feasible) << solved.result.reason.toStdString();
    int turned = 0;
    for (const ViewPane pane : {ViewPane::Upper2d, ViewPane::Lower2d}) {
        for (std::size_t i = 0; i < PaneList(solved, pane).size(); ++i) {
            SCOPED_TRACE(ViewPaneName(pane).toStdString() + " copy " + std::to_string(i));
            LayoutPage& page = rig.SelectOn(solved, pane, i);
            const bool enabled = page.view.buttons.rotate;
            const std::size_t steps = rig.session.steps.size();
            rig.controller.RotateSelectedRect(1);
            const LayoutPage& after = rig.Page(1);
            ASSERT_EQ(rig.session.steps.size(), steps + (enabled ? 1u : 0u))
                << after.blockedReason.toStdString();
            if (!enabled) {
                EXPECT_EQ(after.result, solved.result);
                continue;
            }
            ++turned;
            const PlacedMold from = PaneList(solved, pane)[i];
            const PlacedMold& to =
                PaneList(after, pane).at(static_cast<std::size_t>(after.selectedRectIndex));
            EXPECT_EQ(to, MakeRotatedPlacement(from));
            EXPECT_EQ(PaneList(after, Across(pane)), PaneList(solved, Across(pane)));
            ExpectEveryCopyAllowed(after);
        }
    }
    EXPECT_GE(turned, 3);
}

// The move across on the same page: offered exactly when it acts, and the moved copy lands on the
// other spider while every other copy keeps its own.
TEST(SampleMasterdataPage, EveryMoveAcrossIsOfferedExactlyWhenItActs)
{
    SampleRig rig(ProbeRunMode::Concurrent);
    const std::int32_t arm = rig.ArmIndex(QStringLiteral("RS-3200"), ArmKind::Straight);
    rig.Request(arm, {{kDrum, 2}, {kCoolerBox, 4}});
    const LayoutPage solved = rig.Page(1);
    ASSERT_TRUE(solved.result.feasible) << solved.result.reason.toStdString();
    for (const ViewPane pane : {ViewPane::Upper2d, ViewPane::Lower2d}) {
        for (std::size_t i = 0; i < PaneList(solved, pane).size(); ++i) {
            SCOPED_TRACE(ViewPaneName(pane).toStdString() + " copy " + std::to_string(i));
            LayoutPage& page = rig.SelectOn(solved, pane, i);
            const bool enabled =
                pane == ViewPane::Upper2d ? page.view.buttons.toLower : page.view.buttons.toUpper;
            rig.controller.MoveRectToOtherSpider(1, Across(pane));
            const LayoutPage& after = rig.Page(1);
            EXPECT_EQ(after.blockedReason.isEmpty(), enabled) << after.blockedReason.toStdString();
            if (!enabled)
                continue;
            EXPECT_EQ(PaneList(after, pane).size() + 1, PaneList(solved, pane).size());
            EXPECT_EQ(PaneList(after, Across(pane)).size(), PaneList(solved, Across(pane)).size() + 1);
            ExpectEveryCopyAllowed(after);
        }
    }
}

// Two drums and n cooler boxes on RS-3200: every row's "one more fits" mark says what the page
// shows after typing one more into that row, whether the probes ran side by side or one by one.
TEST(SampleMasterdataPage, EachRowMarkIsWhatTypingOneMoreShows)
{
    SampleRig marks(ProbeRunMode::Concurrent);
    SampleRig typing(ProbeRunMode::Sequential);
    const std::int32_t arm = marks.ArmIndex(QStringLiteral("RS-3200"), ArmKind::Straight);
    ASSERT_GE(arm, 0);
    for (std::int32_t n = 4; n <= 10; ++n) {
        marks.Request(arm, {{kDrum, 2}, {kCoolerBox, n}});
        const std::vector<RowMark> shown = marks.view.shownPages[1].view.rowMarks;
        ASSERT_EQ(shown.size(), marks.masterdata.molds.size());
        for (std::size_t row = 0; row < shown.size(); ++row) {
            SCOPED_TRACE("coolers " + std::to_string(n) + ", row " + std::to_string(row));
            typing.Request(arm, {{kDrum, 2}, {kCoolerBox, n}});
            const auto r = static_cast<std::int32_t>(row);
            typing.TypeQuantity(r, typing.Page(1).quantities[row] + 1);
            EXPECT_EQ(shown[row].fit == RowFit::OneMoreFits, typing.Page(1).result.feasible);
        }
    }
}

// Unrequested rows alike but for their names, numbers and colours share one probe when no requested
// row lies between them: each one's mark is still what typing one more into that very row shows,
// at the default clearances, with the twins behind the requested rows and the originals among them.
TEST(SampleMasterdataPage, AlikeRowsSharingAProbeEachShowWhatTypingOneMoreShows)
{
    SampleRig marks(ProbeRunMode::Concurrent, true);
    SampleRig typing(ProbeRunMode::Sequential, true);
    const std::int32_t arm = marks.ArmIndex(QStringLiteral("RS-3800 Twin"), ArmKind::Straight);
    ASSERT_GE(arm, 0);
    int fits = 0;
    int full = 0;
    for (const std::int32_t n : {2, 7}) {
        marks.Request(arm, {{kDrum, 2}, {kFishBin, 1}, {kCoolerBox, n}});
        const std::vector<RowMark> shown = marks.view.shownPages[1].view.rowMarks;
        ASSERT_EQ(shown.size(), 3 * static_cast<std::size_t>(kCoolerBox + 1));
        for (std::size_t row = 0; row < shown.size(); ++row) {
            SCOPED_TRACE("coolers " + std::to_string(n) + ", row " + std::to_string(row));
            typing.Request(arm, {{kDrum, 2}, {kFishBin, 1}, {kCoolerBox, n}});
            const auto r = static_cast<std::int32_t>(row);
            typing.TypeQuantity(r, typing.Page(1).quantities[row] + 1);
            const bool typed = typing.Page(1).result.feasible;
            EXPECT_EQ(shown[row].fit == RowFit::OneMoreFits, typed);
            (typed ? fits : full) += 1;
        }
    }
    EXPECT_GT(fits, 0);
    EXPECT_GT(full, 0);
}

// The page solves every copy as its own mold; its notes and issues still name a mold once with
// its count, while another mold of the same name but other sizes keeps its own line.
TEST(PageSolver, CopiesOfOneMoldAreNamedOnceWithTheirCount)
{
    constexpr Length kMm = 1000;
    MoldRecord drum;
    drum.seq = 1;
    drum.name = QStringLiteral("Drum 200 L");
    drum.length = drum.width = 2000 * kMm;
    drum.height = 900 * kMm;
    drum.weightKg = 35;
    MoldRecord other = drum;
    other.seq = 2;
    other.length = 2100 * kMm;
    PageSolveInput input;
    input.molds = std::vector<MoldRecord>{drum, other};
    input.quantities = {3, 1};
    input.arm.kind = ArmKind::Straight;
    input.arm.model = QStringLiteral("RS-1000");
    input.arm.straightSpiderDiameter = 1000 * kMm;
    input.arm.rotationEnvelopeDiameter = 1500 * kMm;
    input.arm.maxLoadKg = 1000;
    const LayoutResult result = SolverPageSolver().Solve(PageSolveKind::Request, input);

    ASSERT_EQ(result.placedCount, 0);
    QStringList drumLines;
    for (const QString& note : result.notes)
        if (note.startsWith(QStringLiteral("Drum 200 L x")))
            drumLines.push_back(note.left(13));
    drumLines.sort();
    EXPECT_EQ(drumLines, (QStringList{QStringLiteral("Drum 200 L x1"), QStringLiteral("Drum 200 L x3")}))
        << result.notes.join(QLatin1Char('\n')).toStdString();
    std::vector<std::pair<std::int32_t, std::int32_t>> issues;
    for (const LayoutIssue& issue : result.issues)
        issues.emplace_back(issue.moldIndex, issue.count);
    std::sort(issues.begin(), issues.end());
    EXPECT_EQ(issues, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 3}, {1, 1}}));
}

// One copy more never places fewer at the same clearance: each row of a request asked once more,
// solved as the page solves it on the sample's twin arm at the default 150/300 mm: the request a
// user met (a kayak, two fish bins and a wheelie bin), then seeded requests of three molds.
TEST(SampleMasterdataPage, OneCopyMoreNeverPlacesFewer)
{
    const MasterData sample = LoadMasterdata(QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"));
    const auto twin = std::find_if(sample.arms.begin(), sample.arms.end(), [](const ArmModel& arm) {
        return arm.model.startsWith(QStringLiteral("RS-3800")) && arm.kind == ArmKind::Straight;
    });
    ASSERT_NE(twin, sample.arms.end());
    PageSolveInput input;
    input.molds = sample.molds;
    input.arm = *twin;
    input.options.searchMode = SearchMode::Balanced;
    input.options.clearanceMin = 150000;
    input.options.clearanceTarget = 300000;
    const auto placed = [&](const std::vector<std::int32_t>& quantities) {
        input.quantities = quantities;
        return SolverPageSolver().Solve(PageSolveKind::Request, input).placedCount;
    };

    std::vector<std::vector<std::int32_t>> requests;
    std::vector<std::int32_t> met(sample.molds.size(), 0);
    met[7] = 1;  // kayak
    met[10] = 1;  // wheelie bin
    met[11] = 2;  // fish bin
    requests.push_back(met);
    std::mt19937 random(49);  // NOLINT: a fixed seed, the same sweep every run
    std::uniform_int_distribution<std::size_t> pick(0, sample.molds.size() - 1);
    std::uniform_int_distribution<std::int32_t> copies(1, 3);
    while (requests.size() < 40) {
        std::vector<std::int32_t> quantities(sample.molds.size(), 0);
        for (int row = 0; row < 3; ++row)
            quantities[pick(random)] = copies(random);
        requests.push_back(quantities);
    }
    int probes = 0;
    int drops = 0;
    for (std::size_t r = 0; r < requests.size(); ++r) {
        const std::int32_t base = placed(requests[r]);
        for (std::size_t i = 0; i < requests[r].size(); ++i) {
            if (requests[r][i] == 0)
                continue;
            std::vector<std::int32_t> more = requests[r];
            ++more[i];
            ++probes;
            const std::int32_t after = placed(more);
            if (after < base) {
                ++drops;
                ADD_FAILURE() << "request " << r << ", one " << sample.molds[i].name.toStdString()
                              << " more: " << after << " placed against " << base;
            }
        }
    }
    std::printf("one copy more: %zu requests, %d probes, %d drops\n", requests.size(), probes, drops);
}

// A row probe answers "no" without solving when the solver surely leaves one more copy unplaced.
// Every such case on the sample's arms, with nothing else asked and with two drums asked, and on a
// light copy of each arm that two drums nearly fill, is solved as the page solves it: the copy is
// never placed. Each reason (envelope, load, a weight that is not valid) occurs.
TEST(SampleMasterdataPage, AProbeAnsweredWithoutASolveIsOneTheSolverNeverPlaces)
{
    const MasterData sample = LoadMasterdata(QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"));
    ASSERT_GT(sample.molds.size(), static_cast<std::size_t>(kCoolerBox));
    std::vector<MoldRecord> molds = sample.molds;
    molds[kFishBin].weightKg = 0;  // a weight the import could not read
    const double drumKg = molds[kDrum].weightKg;
    std::vector<ArmModel> arms = sample.arms;
    for (const ArmModel& arm : sample.arms) {
        ArmModel light = arm;
        light.maxLoadKg = 2.5 * drumKg;
        arms.push_back(light);
    }
    PageSolveInput input;
    input.molds = molds;
    input.options.searchMode = SearchMode::Balanced;
    input.options.clearanceMin = 150000;
    input.options.clearanceTarget = 300000;

    int envelope = 0;
    int load = 0;
    int weight = 0;
    for (const ArmModel& arm : arms) {
        input.arm = arm;
        for (const std::int32_t drums : {0, 2}) {
            const double requestedKg = drums * drumKg;
            for (std::size_t row = 0; row < molds.size(); ++row) {
                if (row == static_cast<std::size_t>(kDrum) && drums > 0)
                    continue;  // the drums' own row asks the solve
                if (!OneMoreNeverPlaced(molds[row], arm, requestedKg))
                    continue;
                SCOPED_TRACE(arm.model.toStdString() + ", " + std::to_string(drums) + " drums, one more "
                             + molds[row].name.toStdString());
                const bool overLoad = arm.maxLoadKg > 0 && requestedKg + molds[row].weightKg > arm.maxLoadKg;
                (molds[row].weightKg <= 0 ? weight : overLoad ? load : envelope) += 1;
                input.quantities.assign(molds.size(), 0);
                input.quantities[static_cast<std::size_t>(kDrum)] = drums;
                input.quantities[row] += 1;
                const LayoutResult result = SolverPageSolver().Solve(PageSolveKind::Request, input);
                EXPECT_FALSE(result.feasible);
                EXPECT_LT(result.placedCount, drums + 1);
            }
        }
    }
    EXPECT_GT(envelope, 0);
    EXPECT_GT(load, 0);
    EXPECT_GT(weight, 0);
}

namespace {

// Holds every call meant to run after a paint: the row probes never start.
class NoPaint : public IWindowThreadDelivery {
public:
    void Deliver(std::function<void()>) override {}
    void AfterPaint(std::function<void()>) override {}
};

std::int32_t PlacedOfRow(const LayoutResult& result, std::size_t row)
{
    std::vector<std::int32_t> counts(row + 1, 0);
    CollectPlacedMoldIndices(result, counts);
    return counts[row];
}

}  // namespace

// Typing one more into a row never places fewer copies on the page than it placed, nor fewer of
// that row: three drums on LA-2600 (a new layout of four places two), then seeded requests on both
// kinds of every sample arm, in each search mode, at three clearance pairs, each requested row and
// one other raised in turn. Where the page kept its layout, its note says so and every copy stands
// where the rules allow it.
TEST(SampleMasterdataPage, TypingOneMoreNeverPlacesFewer)
{
    SampleRig rig(ProbeRunMode::Sequential);
    NoPaint noPaint;  // the marks are not asked here
    rig.controller.Pipeline().Probes().SetProbeDelivery(&noPaint);
    const std::size_t molds = rig.masterdata.molds.size();
    const QString note = UiText(PageText::KeptLayoutForRaise, rig.controller.Language());
    std::mt19937 random(63);  // NOLINT: a fixed seed, the same sweep every run
    std::uniform_int_distribution<std::size_t> pick(0, molds - 1);
    std::uniform_int_distribution<std::int32_t> copies(1, 4);
    using Request = std::vector<std::pair<std::int32_t, std::int32_t>>;
    struct Clearances {
        Length minimum;
        Length target;
    };
    int raises = 0;
    int kept = 0;
    const auto raiseEachRow = [&](std::int32_t arm, const Request& request) {
        std::vector<std::size_t> rows;
        for (const auto& [mold, quantity] : request)
            rows.push_back(static_cast<std::size_t>(mold));
        rows.push_back(pick(random));
        for (const std::size_t row : rows) {
            rig.Request(arm, request);
            const LayoutResult before = rig.Page(1).result;
            SCOPED_TRACE("row " + std::to_string(row));
            rig.TypeQuantity(static_cast<std::int32_t>(row), rig.Page(1).quantities[row] + 1);
            const LayoutPage& after = rig.Page(1);
            ++raises;
            EXPECT_GE(CountPlacements(after.result), CountPlacements(before));
            EXPECT_GE(PlacedOfRow(after.result, row), PlacedOfRow(before, row));
            if (!after.result.notes.isEmpty() && after.result.notes.front() == note) {
                ++kept;
                ExpectEveryCopyAllowed(after);
            }
        }
    };
    // The page's rules in a search mode at a clearance pair, as the settings give them.
    const SolveOptions defaults = rig.Page(1).rules;
    const auto setRules = [&](SearchMode mode, Clearances c) {
        SolveOptions& rules = rig.Page(1).rules;
        rules = defaults;
        rules.searchMode = mode;
        rules.clearanceMin = c.minimum;
        rules.clearanceTarget = c.target;
        ApplySearchModeFloors(rules);
    };
    setRules(SearchMode::Balanced, {150000, 300000});  // the program's defaults
    raiseEachRow(rig.ArmIndex(QStringLiteral("LA-2600"), ArmKind::Offset), {{kDrum, 3}});
    ASSERT_EQ(kept, 1);
    for (std::size_t a = 0; a < rig.masterdata.arms.size(); ++a) {
        const ArmModel& arm = rig.masterdata.arms[a];
        for (const SearchMode mode : {SearchMode::Fast, SearchMode::Balanced, SearchMode::Deep}) {
            for (const Clearances c :
                 {Clearances{0, 0}, Clearances{50000, 100000}, Clearances{150000, 300000}}) {
                SCOPED_TRACE(arm.model.toStdString() + " " + ArmKindName(arm).toStdString() + ", mode "
                             + std::to_string(static_cast<int>(mode)) + ", clearance "
                             + std::to_string(c.target));
                setRules(mode, c);
                for (int r = 0; r < 8; ++r) {
                    Request request;
                    for (int k = 0; k < 3; ++k)
                        request.emplace_back(static_cast<std::int32_t>(pick(random)), copies(random));
                    raiseEachRow(static_cast<std::int32_t>(a), request);
                }
            }
        }
    }
    std::printf("typing one more: %d raises, %d kept the layout\n", raises, kept);
}

namespace {

constexpr std::int32_t kWaterTank500 = 0;
constexpr std::int32_t kWheelieBin = 10;

// What one raise of a row showed, for the table of raises with a clearance item chosen.
struct RaiseSeen {
    std::int32_t total = 0;
    std::int32_t ofRow = 0;
};

RaiseSeen Seen(const LayoutResult& result, std::size_t row)
{
    return {CountPlacements(result), PlacedOfRow(result, row)};
}

}  // namespace

// The issue's request: RS-3800 Twin's offset side at the default 150/300 mm, two 500 L water tanks
// and three wheelie bins. The relaxed item places four of five; typing a third tank shows no fewer,
// and the choice after the raise holds an item at that clearance or above that places as many.
TEST(SampleMasterdataPage, ARaiseWithTheRelaxedItemShownShowsNoFewer)
{
    SampleRig rig(ProbeRunMode::Sequential);
    rig.SetRules(SearchMode::Balanced, 150000, 300000);  // the program's defaults
    const std::int32_t arm = rig.ArmIndex(QStringLiteral("RS-3800 Twin"), ArmKind::Offset);
    ASSERT_GE(arm, 0);
    rig.Request(arm, {{kWaterTank500, 2}, {kWheelieBin, 3}});
    const LayoutPage& page = rig.Page(1);
    ASSERT_EQ(page.alternatives.size(), 2u);
    ASSERT_TRUE(rig.controller.ChooseClearanceAlternative(1, 1));
    const LayoutPage before = rig.Page(1);
    const Length shownAt = before.alternatives[1].evaluationClearanceUm;
    std::printf("relaxed item: %d of %d at %lld um\n", before.result.placedCount,
                before.result.requestedCount, static_cast<long long>(shownAt));
    const RowFit mark = rig.view.shownPages[1].view.rowMarks[kWaterTank500].fit;
    rig.TypeQuantity(kWaterTank500, 3);
    const LayoutPage& after = rig.Page(1);
    std::printf("after a third tank: %d of %d at %lld um, %zu items\n", after.result.placedCount,
                after.result.requestedCount, static_cast<long long>(PageEvaluationClearance(after)),
                after.alternatives.size());
    EXPECT_GE(CountPlacements(after.result), CountPlacements(before.result));
    EXPECT_GE(PlacedOfRow(after.result, kWaterTank500), PlacedOfRow(before.result, kWaterTank500));
    EXPECT_GE(PageEvaluationClearance(after), shownAt);
    EXPECT_EQ(mark == RowFit::OneMoreFits, after.result.feasible);
    ExpectEveryCopyAllowed(after);
}

// Raising a row never shows fewer copies than the page showed, nor fewer of that row, whichever
// clearance item was shown: on each side of every sample arm, in each search mode, at four clearance
// pairs, seeded requests that offer a relaxed item (the issue's first); each item chosen in turn and
// each requested row and one other raised by one. After the raise the choice holds an item at the
// clearance shown or above that places as many, or the page says why none does; a layout kept at
// the clearance shown stands where the rules allow it.
TEST(SampleMasterdataPage, ARaiseNeverShowsFewerWhicheverClearanceItemIsShown)
{
    SampleRig rig(ProbeRunMode::Sequential);
    NoPaint noPaint;  // the marks are not asked here
    rig.controller.Pipeline().Probes().SetProbeDelivery(&noPaint);
    const std::size_t molds = rig.masterdata.molds.size();
    const QString lost = UiText(PageText::ShownLayoutNotKept, rig.controller.Language());
    std::mt19937 random(73);  // NOLINT: a fixed seed, the same sweep every run
    std::uniform_int_distribution<std::size_t> pick(0, molds - 1);
    std::uniform_int_distribution<std::int32_t> copies(1, 3);
    using Request = std::vector<std::pair<std::int32_t, std::int32_t>>;
    int requests = 0;
    int raises = 0;
    int relaxedBefore = 0;
    int relaxedAfter = 0;
    int keptAtShown = 0;
    const QString keptNote = UiText(PageText::KeptLayoutForRaise, rig.controller.Language());
    const auto raiseEachRow = [&](std::int32_t arm, const Request& request) {
        std::vector<std::size_t> rows;
        for (const auto& [mold, quantity] : request)
            rows.push_back(static_cast<std::size_t>(mold));
        rows.push_back(pick(random));
        rig.Request(arm, request);
        const auto items = static_cast<std::int32_t>(rig.Page(1).alternatives.size());
        for (std::int32_t item = 0; item < items; ++item) {
            for (const std::size_t row : rows) {
                SCOPED_TRACE("item " + std::to_string(item) + ", row " + std::to_string(row));
                rig.Request(arm, request);
                if (item > 0) {
                    ASSERT_TRUE(rig.controller.ChooseClearanceAlternative(1, item));
                }
                const RaiseSeen before = Seen(rig.Page(1).result, row);
                const Length shownAt = PageEvaluationClearance(rig.Page(1));
                rig.TypeQuantity(static_cast<std::int32_t>(row), rig.Page(1).quantities[row] + 1);
                const LayoutPage& after = rig.Page(1);
                const RaiseSeen seen = Seen(after.result, row);
                ++raises;
                relaxedBefore += item > 0 ? 1 : 0;
                relaxedAfter += after.chosenAlternative > 0 ? 1 : 0;
                if (after.chosenAlternative > 0 && after.result.notes.value(0) == keptNote) {
                    ++keptAtShown;
                    ExpectEveryCopyAllowed(after);
                }
                EXPECT_GE(seen.total, before.total);
                EXPECT_GE(seen.ofRow, before.ofRow);
                const bool offered = std::any_of(
                    after.alternatives.begin(), after.alternatives.end(), [&](const ClearanceAlternative& a) {
                        const RaiseSeen placed = Seen(a.result, row);
                        return a.evaluationClearanceUm >= shownAt && placed.total >= before.total
                               && placed.ofRow >= before.ofRow;
                    });
                EXPECT_TRUE(offered || after.statusText == lost);
            }
        }
    };
    // The issue's request first.
    rig.SetRules(SearchMode::Balanced, 150000, 300000);
    raiseEachRow(rig.ArmIndex(QStringLiteral("RS-3800 Twin"), ArmKind::Offset),
                 {{kWaterTank500, 2}, {kWheelieBin, 3}});
    struct Clearances {
        Length minimum;
        Length target;
    };
    for (std::size_t a = 0; a < rig.masterdata.arms.size(); ++a) {
        const auto arm = static_cast<std::int32_t>(a);
        for (const SearchMode mode : {SearchMode::Fast, SearchMode::Balanced, SearchMode::Deep}) {
            for (const Clearances c : {Clearances{0, 50000}, Clearances{50000, 150000},
                                       Clearances{150000, 300000}, Clearances{0, 300000}}) {
                SCOPED_TRACE(ArmKindName(rig.masterdata.arms[static_cast<std::size_t>(arm)]).toStdString()
                             + ", mode " + std::to_string(static_cast<int>(mode)) + ", clearances "
                             + std::to_string(c.minimum) + "/" + std::to_string(c.target));
                rig.SetRules(mode, c.minimum, c.target);
                int found = 0;
                for (int tries = 0; tries < 12 && found < 2; ++tries) {
                    Request request;
                    for (int k = 0; k < 2; ++k)
                        request.emplace_back(static_cast<std::int32_t>(pick(random)), copies(random));
                    rig.Request(arm, request);
                    if (rig.Page(1).alternatives.size() < 2)
                        continue;
                    ++found;
                    ++requests;
                    raiseEachRow(arm, request);
                }
            }
        }
    }
    std::printf(
        "relaxed items: %d requests, %d raises, %d from a relaxed item, %d showing one, %d of those "
        "kept at the clearance shown\n",
        requests, raises, relaxedBefore, relaxedAfter, keptAtShown);
    EXPECT_GE(requests, 8);
}

// A raise of a mold the solver cannot plan keeps what the page placed: RS-3200 with a cooler box
// placed, the wheelie bin's what-if weight set to 0 and raised to one. The solver refuses that
// request whole; the page still shows the cooler box where it stood, the bin unplaced and named,
// the rows neutral with the bin named. The same with the relaxed item shown (the issue's tanks and
// bins on RS-3800 Twin's offset side, a cooler box raised). Lowering the row solves anew.
TEST(SampleMasterdataPage, ARaiseOfAMoldThatCannotBePlannedKeepsWhatThePagePlaced)
{
    struct Case {
        const char* name;
        QString arm;
        ArmKind side;
        std::vector<std::pair<std::int32_t, std::int32_t>> request;
        std::int32_t item;
        std::int32_t blocked;
        QString blockedName;
    };
    const Case cases[] = {
        {"target shown",
         QStringLiteral("RS-3200"),
         ArmKind::Straight,
         {{kCoolerBox, 1}},
         0,
         kWheelieBin,
         QStringLiteral("Wheelie bin 240 L")},
        {"relaxed item shown",
         QStringLiteral("RS-3800 Twin"),
         ArmKind::Offset,
         {{kWaterTank500, 2}, {kWheelieBin, 3}},
         1,
         kCoolerBox,
         QStringLiteral("Cooler box")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleRig rig(ProbeRunMode::Sequential);
        rig.SetRules(SearchMode::Balanced, 150000, 300000);
        const std::int32_t arm = rig.ArmIndex(c.arm, c.side);
        ASSERT_GE(arm, 0);
        rig.Request(arm, c.request);
        const ControlRef weight{ControlKind::WeightBox, 1, c.blocked, 0};
        rig.view.boxes[weight].text = QStringLiteral("0");
        rig.controller.MoldSpecEditChange(weight);
        ASSERT_EQ(rig.Page(1).molds[static_cast<std::size_t>(c.blocked)].weightKg, 0.0);
        if (c.item > 0) {
            ASSERT_TRUE(rig.controller.ChooseClearanceAlternative(1, c.item));
        }
        const LayoutResult before = rig.Page(1).result;
        const Length shownAt = PageEvaluationClearance(rig.Page(1));
        ASSERT_GT(before.placedCount, 0);

        rig.TypeQuantity(c.blocked, 1);
        const LayoutPage& page = rig.Page(1);
        EXPECT_EQ(page.result.placedCount, before.placedCount);
        EXPECT_EQ(page.result.requestedCount, before.requestedCount + 1);
        EXPECT_EQ(PageEvaluationClearance(page), shownAt);
        EXPECT_EQ(UpperOrSinglePlacements(page.result), UpperOrSinglePlacements(before));
        EXPECT_EQ(LowerPlacements(page.result), LowerPlacements(before));
        EXPECT_EQ(page.loadedCounts[static_cast<std::size_t>(c.blocked)], 0);
        EXPECT_EQ(std::count(page.result.unplacedMolds.begin(), page.result.unplacedMolds.end(), c.blocked),
                  1);
        EXPECT_EQ(page.result.resultCode, SolveStatus::InvalidWeight);
        EXPECT_TRUE(page.statusText.contains(c.blockedName)) << page.statusText.toStdString();
        EXPECT_TRUE(page.view.status.statusLine.contains(c.blockedName));
        const std::vector<RowMark>& marks = rig.view.shownPages[1].view.rowMarks;
        for (const RowMark& mark : marks) {
            EXPECT_EQ(mark.fit, RowFit::Unjudged);
            EXPECT_TRUE(mark.needTip.contains(c.blockedName));
        }

        rig.TypeQuantity(c.blocked, 0);
        EXPECT_EQ(rig.Page(1).result.requestedCount, before.requestedCount);
        EXPECT_GT(rig.Page(1).result.placedCount, 0);
        EXPECT_NE(rig.Page(1).result.resultCode, SolveStatus::InvalidWeight);
    }
}
