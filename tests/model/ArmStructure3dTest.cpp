/*
 * Pins the dimensions computed for the 3D structure of an offset arm, a straight arm and no arm at
 * all. The builders fill an ArmModel, the offset case first derives its envelope from it, and
 * ComputeArmStructure3d combines them with plain sizes into one structure whose fields are
 * compared by name. Here the offset arm has a post and the straight arm a hub, and each gives
 * eight extreme points.
 */
#include "model/ArmStructure3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr Length kMm = 1000;

// Model lengths are in thousandths of a millimetre, but ComputeArmStructure3d is given
// millimetres: the 2600 mm spider diameter becomes the radius 1300 in the tests.
ArmModel Straight()
{
    ArmModel arm;
    arm.kind = ArmKind::Straight;
    arm.rotationEnvelopeDiameter = 3400 * kMm;
    arm.straightSpiderDiameter = 2600 * kMm;
    arm.straightCenterDeadHeight = 900 * kMm;
    return arm;
}

ArmModel Offset()
{
    ArmModel arm;
    arm.kind = ArmKind::Offset;
    arm.rotationEnvelopeDiameter = 3600 * kMm;
    arm.offsetSpiderDiameter = 2300 * kMm;
    arm.offsetSpiderYOffset = 1200 * kMm;
    arm.offsetHorzDiameter = 3000 * kMm;
    return arm;
}

struct Row {
    const char* name;
    double actual, expected;
};

void ExpectRows(std::initializer_list<Row> rows)
{
    for (const Row& row : rows)
        EXPECT_NEAR(row.actual, row.expected, 1e-9) << row.name;
}

TEST(ArmStructure3dTest, OffsetArmPostBeamAndBracket)
{
    const ArmModel arm = Offset();
    const OffsetArmEnvelope env = ComputeOffsetArmEnvelope(arm, 1150);
    const ArmStructure3d st = ComputeArmStructure3d({&arm, 1150, 1800, 0, env});
    EXPECT_TRUE(st.post);
    EXPECT_FALSE(st.hub);
    // The expected positions chain: X1 = X0 - p = -1638 - 57.5, then xBr = X1 - s = -1695.5 - 92.
    // Likewise zB = zA - a1 and zC = zB - a2. The 1500 in zTop is half the horizontal diameter.
    ExpectRows({
        {"T", st.T, 80},
        {"X0", st.X0, -1638},
        {"p", st.p, 57.5},
        {"q", st.q, 115},
        {"s", st.s, 92},
        {"a1", st.a1, 24},
        {"a2", st.a2, 58},
        {"zA", st.zA, -1280},
        {"zB", st.zB, -1304},
        {"zC", st.zC, -1362},
        {"zLow", st.zLow, -1362},
        {"zTop", st.zTop, std::sqrt(1800.0 * 1800 - 1500.0 * 1500)},
        {"X1", st.X1, -1695.5},
        {"B", st.B, 77.28},
        {"xBr", st.xBr, -1787.5},
        {"b", st.b, 0.62 * 77.28},
    });
    EXPECT_EQ(ArmStructureExtremes3d(st).size(), 8u);

    // Floors of a tiny spider.
    const ArmStructure3d tiny =
        ComputeArmStructure3d({&arm, 0.001, 1800, 0, ComputeOffsetArmEnvelope(arm, 0.001)});
    // b has a floor of its own, since 0.62 x 42 would give only 26.04.
    ExpectRows(
        {{"T", tiny.T, 80}, {"p", tiny.p, 36}, {"q", tiny.q, 70}, {"B", tiny.B, 42}, {"b", tiny.b, 28}});
}

TEST(ArmStructure3dTest, StraightArmHubFollowsTheDeadHeight)
{
    const ArmModel arm = Straight();
    const ArmStructure3d st = ComputeArmStructure3d({&arm, 1300, 1700, 900, {}});
    EXPECT_TRUE(st.hub);
    EXPECT_FALSE(st.post);
    ExpectRows({
        {"T", st.T, 80},
        {"w", st.w, 156},
        {"B", st.B, 0.56 * 156},
        {"c", st.c, 72},
        {"core", st.core, 0.42 * 0.56 * 156},
        {"zU", st.zU, 370},
        {"zL", st.zL, -370},
        {"xBar", st.xBar, -1.08 * 1700},
        {"X0", st.X0, 0},
        {"zTop", st.zTop, 0},
    });
    EXPECT_EQ(ArmStructureExtremes3d(st).size(), 8u);

    // A short dead height gives short collars; none draws no hub.
    EXPECT_DOUBLE_EQ(ComputeArmStructure3d({&arm, 1300, 1700, 100, {}}).c, 24);
    EXPECT_DOUBLE_EQ(ComputeArmStructure3d({&arm, 1300, 1700, 200, {}}).c, 36);
    EXPECT_FALSE(ComputeArmStructure3d({&arm, 1300, 1700, 0, {}}).hub);
}

TEST(ArmStructure3dTest, WithoutAnArmOnlyTheSpiderSizes)
{
    // With a null arm the dead height of 900 brings no hub, but w still scales with the radius:
    // 0.12 x 2000 = 240.
    const ArmStructure3d st = ComputeArmStructure3d({nullptr, 2000, 2400, 900, {}});
    EXPECT_DOUBLE_EQ(st.T, 90);
    EXPECT_DOUBLE_EQ(st.w, 240);
    EXPECT_FALSE(st.hub);
    EXPECT_FALSE(st.post);
    EXPECT_TRUE(ArmStructureExtremes3d(st).empty());
}

}  // namespace
