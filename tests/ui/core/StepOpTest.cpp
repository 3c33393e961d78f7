// The step log's name table: every operation has its own name, and that name reads back to it.

#include "ui/core/StepOp.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(StepOp, EveryOperationHasOneNameThatReadsBack)
{
    QSet<QString> names;
    for (std::int32_t value = 0; value <= static_cast<std::int32_t>(StepOp::SetMasterdataPreviewView);
         ++value) {
        const auto op = static_cast<StepOp>(value);
        const QString name = StepOpName(op);
        ASSERT_FALSE(name.isEmpty()) << value;
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
        EXPECT_EQ(StepOpFromName(name), op) << name.toStdString();
    }
}

TEST(StepOp, NamesMatchExactly)
{
    EXPECT_EQ(StepOpFromName(QStringLiteral("SetQty")), StepOp::SetQty);
    for (const char* name : {"setqty", "SetQty ", "", "MoveRectToPane"})
        EXPECT_FALSE(StepOpFromName(QString::fromLatin1(name)).has_value()) << name;
}

}  // namespace
