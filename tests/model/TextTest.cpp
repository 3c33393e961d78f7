/*
 * Runs TrimBlanks over a table of inputs and expected results; blanks inside the text must survive
 * while both ends are stripped.
 */
#include "model/Text.h"

#include "tests/model/QtPrint.h"

#include <gtest/gtest.h>

namespace {

TEST(TrimBlanks, RemovesOnlySpacesTabsAndLineBreaks)
{
    struct Case {
        QString in;
        QString out;
    };
    // A null QString equals an empty one, so the all-blank row checks that nothing is left, not
    // which kind of empty string comes back.
    const Case cases[] = {
        {QStringLiteral(" \t\r\n a b \n"), QStringLiteral("a b")},
        {QStringLiteral(" \t\r\na b\n"), QStringLiteral("a b")},
        {QStringLiteral(" \t\r\n12.5\t "), QStringLiteral("12.5")},
        {QStringLiteral("\nx"), QStringLiteral("x")},
        {QStringLiteral(" \t "), QString()},
        // Full-width and no-break spaces are not blank here.
        {QStringLiteral("\u3000x\u00A0"), QStringLiteral("\u3000x\u00A0")},
        {QStringLiteral("\u3000x\u3000"), QStringLiteral("\u3000x\u3000")},
        {QStringLiteral("\u00A0x"), QStringLiteral("\u00A0x")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrimBlanks(c.in), c.out) << c.in.toStdString();
}

}  // namespace
