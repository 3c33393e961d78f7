/*
 * Pins the default values of the model records and the value behaviour of their copy, move and
 * reset helpers. The defaults matter because other code builds records by setting a few members
 * and relying on the rest. The copy tests change or destroy the source afterwards, and the layout
 * tests compare whole results before and after each helper, including calls where source and
 * target are the same object.
 */
#include "model/LayoutResult.h"
#include "model/Records.h"
#include "tests/model/QtPrint.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(Records, Defaults)
{
    const MoldRecord m;
    // As an RGB value 0 is black, so this default differs from the zero of the other numbers.
    EXPECT_EQ(m.colorRgb, -1);
    EXPECT_EQ(m.partsPerCycle, 1);
    EXPECT_TRUE(m.qAvailable);
    EXPECT_FALSE(m.round);
    EXPECT_EQ(m.sheetRow, 0);
    EXPECT_EQ(m.length, 0);
    EXPECT_EQ(m.weightKg, 0.0);
    EXPECT_TRUE(m.name.isEmpty() && m.instanceId.isEmpty() && m.sizeText.isEmpty());
    EXPECT_TRUE(m.sizeValues.empty());
    // Every other number 0 and every other text empty.
    for (const std::int64_t n :
         {std::int64_t(m.seq), std::int64_t(m.minimumStock), std::int64_t(m.moldCount),
          std::int64_t(m.panelCount), std::int64_t(m.minimumMachine), m.width, m.height})
        EXPECT_EQ(n, 0);
    EXPECT_EQ(m.baseWallThickness, 0.0);
    for (const QString* text : {&m.client, &m.colorText, &m.actualEquipment, &m.changeFrequency, &m.material,
                                &m.paramMatch, &m.otherFeatures})
        EXPECT_TRUE(text->isEmpty());

    const ArmModel a;
    EXPECT_EQ(a.kind, ArmKind::Straight);
    EXPECT_EQ(a.offsetArmRiserHeight, 0);
    EXPECT_TRUE(a.spiderLevels.empty());

    const PlacedMold p;
    EXPECT_EQ(p.moldIndex, 0);
    EXPECT_FALSE(p.rotated || p.round);

    const LayoutResult r;
    // A fresh result is not feasible although both of its meets flags are true, so those flags
    // mean nothing on their own.
    EXPECT_FALSE(r.feasible);
    EXPECT_TRUE(r.meetsMinimum);
    EXPECT_TRUE(r.meetsTarget);
    EXPECT_EQ(r.searchStats, SearchStats());
    EXPECT_FALSE(r.searchStats.enabled);
    EXPECT_TRUE(r.requestPlacements.empty());
    EXPECT_EQ(r.beginMovedCount, 0);
    EXPECT_EQ(r.requestRiserHeight, 0);
}

// The source lives on the heap so that it can be destroyed while the copy is still being read.
TEST(Records, CopiesAreIndependent)
{
    auto source = std::make_unique<MoldRecord>();
    source->name = QString(500, QLatin1Char('n'));
    source->otherFeatures = QStringLiteral("x").repeated(1000);
    source->sizeValues = {100000, 200000, 300000};
    source->weightKg = 12.5;
    MoldRecord copy;
    CopyAssignMoldRecord(copy, *source);
    EXPECT_EQ(copy, *source);
    source->sizeValues[0] = 1;
    // QString shares its data between copies until one is written to; this write must detach the
    // source and leave the copy's text alone.
    source->name[0] = QLatin1Char('z');
    EXPECT_EQ(copy.sizeValues[0], 100000);
    EXPECT_EQ(copy.name.at(0), QLatin1Char('n'));
    source.reset();
    EXPECT_EQ(copy.sizeValues.size(), 3u);
    EXPECT_EQ(copy.otherFeatures.size(), 1000);

    ArmModel arm;
    arm.offsetRiserHeights = {100000, 200000};
    arm.spiderLevels = {SpiderLevel{SpiderLevelKind::Single, 5, 0}};
    ArmModel armCopy;
    CopyAssignArmModel(armCopy, arm);
    EXPECT_EQ(armCopy, arm);
}

// Fills lists, texts, flags and statistics with non-default values, so that a helper that forgets
// one of them breaks the equality checks.
LayoutResult Filled()
{
    LayoutResult r;
    r.feasible = true;
    r.resultCode = SolveStatus::AllPlaced;
    r.reason = QStringLiteral("ok");
    r.strategy = QStringLiteral("s");
    r.searchModeName = QStringLiteral("deep");
    r.singlePlacements = {PlacedMold{1, 2, 3, 4, 5, true, false}};
    r.upperPlacements = r.singlePlacements;
    r.lowerPlacements = {PlacedMold{}};
    r.unplacedMolds = {3};
    r.notes = {QStringLiteral("note")};
    r.issues = {LayoutIssue{LayoutIssueCode::NoRoom, -1, 2}};
    r.requestPlacements = {RequestPlacement{7, true, SpiderSide::Upper, 10, 20}};
    r.searchStats.enabled = true;
    r.searchStats.attempts = 4;
    return r;
}

TEST(LayoutResultValue, CopyMoveAndReset)
{
    const LayoutResult source = Filled();
    LayoutResult copy = CloneLayoutResult(source);
    EXPECT_EQ(copy, source);

    // Copying onto itself must not clear the lists before reading them.
    CopyLayoutResult(copy, copy);
    EXPECT_EQ(copy, source);

    LayoutResult target;
    CopyLayoutResult(target, source);
    EXPECT_EQ(target, source);

    LayoutResult moved;
    MoveAssignLayoutResult(moved, copy);
    EXPECT_EQ(moved, source);
    // The lists and texts are emptied in the source, so it no longer holds the old placements
    // after the move.
    EXPECT_TRUE(copy.singlePlacements.empty() && copy.upperPlacements.empty()
                && copy.lowerPlacements.empty());
    EXPECT_TRUE(copy.reason.isEmpty() && copy.strategy.isEmpty() && copy.searchModeName.isEmpty());
    EXPECT_TRUE(copy.notes.isEmpty() && copy.issues.empty() && copy.unplacedMolds.empty());
    EXPECT_TRUE(copy.requestPlacements.empty());
    EXPECT_EQ(copy.resultCode, SolveStatus::AllPlaced);  // plain members are copied

    // Standard containers promise no particular content after being moved onto themselves, so the
    // helper has to keep the value here.
    MoveAssignLayoutResult(moved, moved);
    EXPECT_EQ(moved, source);

    // The object stays usable and equals a newly built result.
    DestroyLayoutResult(moved);
    EXPECT_EQ(moved, LayoutResult());
}

}  // namespace
