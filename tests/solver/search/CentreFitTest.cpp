/*
 * Checks the verdict for a single mold placed at the centre of an arm, on straight and offset arms
 * and in both languages. Input faults are tested in the order they must be reported, then the load
 * limit, then the rotation envelope. A fault in the input ends the check before the layout figures
 * are worked out, while a mold that breaks the envelope still gets them. Sizes are passed in
 * millimetres and mostly come back as micrometre lengths, but the half diagonal and the spider
 * area come back in millimetres.
 */
#include "SearchFixtures.h"

#include "solver/CentreFit.h"

#include <gtest/gtest.h>

namespace {

TEST(CentreFit, FittingMoldOnAnOffsetArm)
{
    SolveOptions options = English();
    options.searchMode = SearchMode::Deep;
    const MoldRecord mold = Mold("A", 600, 400, 300, 40);
    const LayoutResult r = CheckCenterFit(mold, OffsetArm(), options);
    EXPECT_EQ(r.resultCode, SolveStatus::AllPlaced);
    EXPECT_TRUE(r.feasible);
    EXPECT_EQ(r.strategy, QStringLiteral("CenterFitOffsetArm"));
    EXPECT_EQ(r.searchModeName, QStringLiteral("deep"));
    EXPECT_EQ(r.reason,
              QStringLiteral("The centered mold fits within the Offset Arm single-spider envelope."));
    EXPECT_EQ(r.requestedCount, 1);
    EXPECT_EQ(r.placedCount, 1);
    ASSERT_EQ(r.upperPlacements.size(), 1u);
    // On an offset arm the one placement appears in both lists, so code that adds the lists
    // together would count it twice; placedCount stays 1.
    EXPECT_EQ(r.singlePlacements, r.upperPlacements);
    EXPECT_TRUE(r.lowerPlacements.empty());
    const PlacedMold& p = r.upperPlacements[0];
    EXPECT_EQ(p, (PlacedMold{0, 0, 0, 600 * kMm, 400 * kMm, false, false}));
    // Half of 600 by 400 is 300 by 200, and the root of 300² + 200² = 130000 is 360.5551 mm.
    EXPECT_NEAR(r.moldHalfDiagonal, 360.5551, 1e-4);
    EXPECT_NEAR(r.upperWeightKg, 40.0, 1e-12);
    EXPECT_TRUE(r.issues.empty());
    EXPECT_TRUE(r.unplacedMolds.empty());
    const std::vector<MoldRecord> molds{mold};
    EXPECT_TRUE(PassesPlacementRules(r, molds, OffsetArm(), 0));
    EXPECT_EQ(CheckCenterFit(mold, OffsetArm(), Chinese()).reason,
              QStringLiteral("模具居中后仍在 Offset Arm 单盘空间包络范围内。"));
}

TEST(CentreFit, FittingRoundMoldOnAStraightArmInChinese)
{
    const MoldRecord mold = Mold("D", 500, 500, 300, 40, true);
    const LayoutResult r = CheckCenterFit(mold, StraightArm(), Chinese());
    EXPECT_EQ(r.resultCode, SolveStatus::AllPlaced);
    EXPECT_EQ(r.strategy, QStringLiteral("CenterFitStub"));
    EXPECT_EQ(r.reason, QStringLiteral("模具居中后仍在圆形模盘范围内。"));
    ASSERT_EQ(r.upperPlacements.size(), 1u);
    EXPECT_TRUE(r.upperPlacements[0].round);  // taken from the mold by the measurement
    // Radii are half the arm's diameters, so the fixture's straight arm has a 2000 mm spider
    // inside a 2400 mm envelope.
    EXPECT_EQ(r.spiderRadius, 1000 * kMm);
    EXPECT_EQ(r.envelopeRadius, 1200 * kMm);
    EXPECT_EQ(r.centerDeadHeight, 900 * kMm);
    EXPECT_EQ(CheckCenterFit(mold, StraightArm(), English()).reason,
              QStringLiteral("The centered mold fits within the circular spider."));
}

struct FaultCase {
    // Printed through SCOPED_TRACE, so a failure in the loop names its case.
    const char* what;
    MoldRecord mold;
    ArmModel arm;
    SolveStatus status;
    QString en;
    QString zh;
    // The middle number is the index of the mold at fault, or -1 when the arm itself is at fault.
    LayoutIssue issue;
};

// The first two cases hold more than one fault, and the expected status shows which is reported: a
// missing spider diameter wins over a 0 by 0 footprint, and a zero width wins over a zero weight.
TEST(CentreFit, FaultsInTheirOrder)
{
    ArmModel noDiameter = StraightArm();
    noDiameter.straightSpiderDiameter = 0;
    noDiameter.spiderDiameter = 0;
    const FaultCase cases[] = {
        {"spider diameter before footprint",
         Mold("A", 0, 0, 300, 0),
         noDiameter,
         SolveStatus::NoSpiderDiameter,
         QStringLiteral("The selected arm is missing spider diameter data."),
         QStringLiteral("所选模盘缺少直径数据。"),
         {LayoutIssueCode::InvalidInput, -1, 1}},
        {"footprint before weight",
         Mold("A", 400, 0, 300, 0),
         StraightArm(),
         SolveStatus::InvalidFootprint,
         QStringLiteral("The mold footprint is missing or invalid."),
         QStringLiteral("模具占地尺寸缺失或无效。"),
         {LayoutIssueCode::InvalidInput, 0, 1}},
        {"weight",
         Mold("A", 400, 300, 300, -1),
         StraightArm(),
         SolveStatus::InvalidWeight,
         QStringLiteral("The mold weight is missing or invalid."),
         QStringLiteral("模具重量缺失或无效。"),
         {LayoutIssueCode::InvalidInput, 0, 1}},
        {"load",
         Mold("A", 400, 300, 300, 100.001),
         StraightArm(100.0),
         SolveStatus::ArmLoad,
         QStringLiteral("The mold weight exceeds the arm maximum load weight."),
         QStringLiteral("模具重量超过工作臂最大承载重量。"),
         {LayoutIssueCode::ArmLoad, 0, 1}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool chinese : {false, true}) {
            const LayoutResult r = CheckCenterFit(c.mold, c.arm, chinese ? Chinese() : English());
            EXPECT_EQ(r.resultCode, c.status);
            EXPECT_FALSE(r.feasible);
            EXPECT_EQ(r.reason, chinese ? c.zh : c.en);
            EXPECT_EQ(r.issues, (std::vector<LayoutIssue>{c.issue}));
            EXPECT_TRUE(r.upperPlacements.empty());
            EXPECT_EQ(r.spiderArea, 0.0);  // returned without figures
            EXPECT_EQ(r.requestedCount, 1);
        }
    }
}

TEST(CentreFit, LoadLimitSlackAndNoLimit)
{
    // The limit has a small slack: 0.00005 kg over 100 kg passes here, while 0.001 kg over is
    // refused in the fault cases above.
    EXPECT_EQ(CheckCenterFit(Mold("A", 400, 300, 300, 100.00005), StraightArm(100.0), English()).resultCode,
              SolveStatus::AllPlaced);
    // A limit of 0 means the arm has none, so 500 kg passes.
    EXPECT_EQ(CheckCenterFit(Mold("A", 400, 300, 300, 500), StraightArm(0.0), English()).resultCode,
              SolveStatus::AllPlaced);
}

TEST(CentreFit, TooTallForTheEnvelope)
{
    for (const bool offset : {false, true}) {
        const MoldRecord mold = Mold("T", 400, 300, offset ? 1600 : 750, 30);
        const LayoutResult r = CheckCenterFit(mold, offset ? OffsetArm() : StraightArm(), English());
        EXPECT_EQ(r.resultCode, SolveStatus::Envelope);
        EXPECT_FALSE(r.feasible);
        EXPECT_EQ(r.unplacedMolds, (std::vector<std::int32_t>{0}));
        EXPECT_EQ(r.issues, (std::vector<LayoutIssue>{{LayoutIssueCode::RotationEnvelope, 0, 1}}));
        EXPECT_EQ(r.reason, offset
                                ? QStringLiteral("The centered mold exceeds the current Offset Arm envelope.")
                                : QStringLiteral("The centered mold exceeds the current rotation envelope."));
        EXPECT_EQ(r.placedCount, 0);
        // The area is that of the spider disc in square millimetres: π × 800² on the offset arm
        // and π × 1000² on the straight one.
        EXPECT_NEAR(r.spiderArea, offset ? 2010619.298 : 3141592.654, 1e-2);  // figures of an empty layout
        EXPECT_EQ(CheckCenterFit(mold, offset ? OffsetArm() : StraightArm(), Chinese()).reason,
                  offset ? QStringLiteral("模具居中后超出当前 Offset Arm 空间包络允许范围。")
                         : QStringLiteral("模具居中后超出当前加热室回转空间允许范围。"));
    }
    // A footprint wider than the limit at its height also fails.
    EXPECT_EQ(CheckCenterFit(Mold("W", 1900, 300, 300, 30), StraightArm(), English()).resultCode,
              SolveStatus::Envelope);
    EXPECT_EQ(CheckCenterFit(Mold("W", 1900, 300, 300, 30), StraightArm(), Chinese()).reason,
              QStringLiteral("模具居中后超出当前加热室回转空间允许范围。"));
}

}  // namespace
