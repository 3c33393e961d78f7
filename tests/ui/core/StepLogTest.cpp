/*
 * Checks what is logged for a user's steps: first the JSON arguments that the step builders make
 * from a page, compared as whole strings, then the control, layout id and summary that a logged
 * step carries. Both tests use one page whose names hold percent placeholders and a quote. The
 * second sends its steps through a StepLog into a capturing session, which keeps them in the order
 * they were logged.
 */
#include "ui/core/StepLog.h"

#include "tests/ui/support/UiTestDoubles.h"
#include "ui/core/MasterdataEdits.h"

#include <gtest/gtest.h>

namespace {

// A page whose names hold what QString::arg would take for its own placeholders.
LayoutPage PercentPage()
{
    LayoutPage page;
    page.layoutId = 3;
    page.layoutName = QStringLiteral("Plan %1");
    MoldRecord mold;
    mold.seq = 12;
    mold.name = QStringLiteral("Tank %1 \"B\"");
    mold.colorText = QStringLiteral("#00FF00");
    mold.length = 1200000;
    // Lengths count thousandths of a millimetre, so 800500 must be written as 800.5, while 1200000
    // becomes a plain 1200.
    mold.width = 800500;
    mold.height = 600000;
    // Written with one decimal: the spec step must show 31.3.
    mold.weightKg = 31.26;
    page.molds = {mold};
    page.quantities = {4};
    ArmModel arm;
    arm.model = QStringLiteral("%2 arm");
    page.arms = {arm};
    return page;
}

TEST(StepLog, BuildersWriteNamesAsTheyAreAndKeysInTheStoredOrder)
{
    const LayoutPage page = PercentPage();
    // The keys that the three mold steps begin with; each case adds the braces and its own keys.
    // It is joined with + because QString::arg would replace the %1 inside the name.
    const QString mold =
        QStringLiteral(R"("layoutId":3,"moldIndex":0,"moldSeq":12,"moldName":"Tank %1 \"B\"")");
    struct Case {
        const char* name;
        StepArgs args;
        QString json;
    };
    const Case cases[] = {
        {"quantity", QuantityStep(page, 0), u'{' + mold + QStringLiteral(R"(,"qty":4})")},
        {"colour", MoldColorStep(page, 0), u'{' + mold + QStringLiteral(R"(,"color":"#00FF00"})")},
        {"spec", MoldSpecStep(page, 0),
         u'{' + mold
             + QStringLiteral(
                 R"(,"lengthMm":1200,"widthMm":800.5,"heightMm":600,"weightKg":31.3,"circle":false})")},
        {"arm", ArmStep(page, 0), QStringLiteral(R"({"layoutId":3,"armIndex":0,"model":"%2 arm"})")},
        {"open", OpenLayoutStep(page, QStringLiteral("in/%1.xlsx")),
         QStringLiteral(R"({"layoutId":3,"layoutName":"Plan %1","file":"in/%1.xlsx","armIndex":-1})")},
        {"value", MasterdataValueStep(MasterdataMode::Arms, 2, 5, 2650, 0),
         QStringLiteral(R"({"mode":"arms","index":2,"field":5,"value":2650})")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.args.json, c.json) << c.name;
}

TEST(StepLog, OneRuleForQuietAndForThePicturedRoot)
{
    CapturingSessionLog session;
    StepLog log(session);
    const LayoutPage page = PercentPage();
    {
        // Quiet lasts as long as this object, so the block's end turns logging on again.
        ScopedFlag quiet = log.Quiet();
        log.Log(StepOp::SetQty, &page, QuantityStep(page, 0));
        log.Log(StepOp::SelectMasterdataMode, nullptr, MasterdataModeStep(MasterdataMode::Arms));
    }
    EXPECT_TRUE(session.steps.empty());
    EXPECT_FALSE(log.IsQuiet());

    log.Log(StepOp::SetQty, &page, QuantityStep(page, 0));
    log.Log(StepOp::Set3dView, &page, ViewStep(page, QStringLiteral("Adjust 3D zoom"), false));
    log.Log(StepOp::SelectMasterdataMode, nullptr, MasterdataModeStep(MasterdataMode::Arms));
    ASSERT_EQ(session.steps.size(), 3u);
    EXPECT_EQ(session.steps[0].control, (ControlRef{ControlKind::PageRoot, 3, 0, 0}));
    EXPECT_EQ(session.steps[0].summary, QStringLiteral("Set requested mold quantity"));
    // A view step names no control, yet it still carries its page's id.
    EXPECT_EQ(session.steps[1].control, ControlRef{});
    EXPECT_EQ(session.steps[1].layoutId, 3);
    EXPECT_EQ(session.steps[2].control, (ControlRef{ControlKind::MasterdataRoot, 0, 0, 0}));
    // A step logged without a page has layout id 0.
    EXPECT_EQ(session.steps[2].layoutId, 0);
}

}  // namespace
