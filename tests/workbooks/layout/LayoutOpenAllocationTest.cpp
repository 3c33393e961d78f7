// Running out of memory at any allocation while a layout workbook is opened gives a failed
// open with a message, never an exception or a crash. The program's operator new can be told
// to fail from the n-th allocation on (this thread only); the address sanitizer owns operator
// new itself, so its build leaves this test out.

#include "LayoutTestSupport.h"
#include "tests/common/FailingAllocator.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using hvtest::gAllocationsLeft;

using namespace layouttest;

TEST(LayoutOpenAllocation, EveryAllocationFailureIsAFailedOpenWithItsMessage)
{
    if (!HV_ALLOCATION_HOOK)
        GTEST_SKIP() << "operator new belongs to the address sanitizer";
    QTemporaryDir dir;
    const MasterData md = Master();
    const QString path = dir.filePath(QStringLiteral("plan.xlsx"));
    ASSERT_TRUE(WriteLayoutFile(path, md, TwoSpiderLayout(md)));

    bool completed = false;
    for (long budget = 0; budget < 2000000 && !completed;
         budget = budget < 64 ? budget + 1 : budget * 5 / 4) {
        SavedLayout got;
        QString error;
        bool ok = false;
        bool threw = false;
        gAllocationsLeft = budget;
        try {
            ok = OpenLayoutWorkbook(path, md, got, error);
        } catch (...) {
            threw = true;
        }
        const bool exhausted = gAllocationsLeft == 0;
        gAllocationsLeft = -1;
        ASSERT_FALSE(threw) << "an exception escaped with an allocation budget of " << budget;
        if (budget == 0) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, QStringLiteral("创建 Excel 读取器失败。"));
        }
        if (!ok) {
            EXPECT_TRUE(exhausted) << "failed without running out: " << error.toStdString();
            EXPECT_FALSE(error.isEmpty()) << budget;
        }
        if (!exhausted) {
            completed = true;
            EXPECT_TRUE(ok) << error.toStdString();
            EXPECT_EQ(got.result.upperPlacements.size(), 2u);
        }
    }
    EXPECT_TRUE(completed);
}
