/*
 * Pins the screenshot file names built from a step number and an operation name, with both the
 * logged and the replay form in one table row.
 */
#include "session/ShotNames.h"

#include <gtest/gtest.h>

// A logged step keeps only ASCII letters and digits; the replay's render token also keeps "_"
// and "-". Both are fixed by bundles already written.
TEST(ShotNames, LoggedStepAndReplayRenderTokens)
{
    struct Case {
        int step;
        QString op;
        const char* uiOp;
        const char* render;
    };
    // Each refused character becomes its own "_" and runs are not merged: "../x" gives three,
    // which after the separator read "____x". Numbers are padded to four digits but not cut, so
    // 12345 keeps all five. An empty operation becomes "step".
    const Case cases[] = {
        {3, QStringLiteral("SetQty"), "0003_UiOp_SetQty.png", "0003_Render3d_SetQty.png"},
        {7, QStringLiteral("Move-Rect/2"), "0007_UiOp_Move_Rect_2.png", "0007_Render3d_Move-Rect_2.png"},
        {7, QString(), "0007_UiOp_step.png", "0007_Render3d_step.png"},
        {12345, QStringLiteral("Set3dView"), "12345_UiOp_Set3dView.png", "12345_Render3d_Set3dView.png"},
        {9, QStringLiteral("a b/c"), "0009_UiOp_a_b_c.png", "0009_Render3d_a_b_c.png"},
        {9, QStringLiteral("Set_Qty"), "0009_UiOp_Set_Qty.png", "0009_Render3d_Set_Qty.png"},
        {10, QStringLiteral("设置"), "0010_UiOp___.png", "0010_Render3d___.png"},
        {11, QStringLiteral("../x"), "0011_UiOp____x.png", "0011_Render3d____x.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UiOpShotName(c.step, c.op), QString::fromUtf8(c.uiOp)) << c.uiOp;
        EXPECT_EQ(RenderShotName(c.step, c.op), QString::fromUtf8(c.render)) << c.render;
    }
    EXPECT_EQ(FormatStepNumber(0), QStringLiteral("0000"));
    EXPECT_EQ(MakeFileToken(QString()), QStringLiteral("step"));
}
