/*
 * Checks how the copies a solve left unplaced become user-facing notes and machine-readable
 * issues, in English and Chinese. The small pieces are tested first: the text lookup, the text and
 * issue code of a reason, the grouping of copies and the order of groups. The later tests run
 * SummarizeUnplaced on hand-made copies and compare the notes and issues it adds to a
 * LayoutResult. Notes open with one or two overview lines about the total, followed by a detail
 * line per group up to a cap, while issues carry the same groups in the same order without that
 * cap.
 */
#include "solver/ResultTexts.h"
#include "tests/common/UiTextTables.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using enum UnplacedReasonCode;
using enum LayoutIssueCode;

MoldRecord Named(const QString& name)
{
    MoldRecord mold;
    mold.name = name;
    return mold;
}

// A remaining copy with the given reason.
PendingMold Copy(std::int32_t moldIndex, UnplacedReasonCode reason)
{
    PendingMold e;
    e.moldIndex = moldIndex;
    // The reason is not stored in the copy but expressed through its fields. Envelope gets a limit
    // of 0 against a requirement of 100, so it cannot fit; Load and Space get a limit far above
    // 100, and loadBlocked then tells those two apart.
    e.radiusLimit = reason == Envelope ? 0 : 1000000;
    e.radiusRequirement = 100.0;
    e.loadBlocked = reason == Load;
    return e;
}

// Takes the raw flag byte rather than a language value, so the tests also cover how odd flag
// values are mapped.
SolveOptions Language(std::uint8_t qCn)
{
    SolveOptions options = MakeDefaultSolveOptions(nullptr);
    options.qCn = UiLanguageFromFlag(qCn);
    return options;
}

}  // namespace

TEST(ResultTexts, EveryRowHasBothLanguagesWithTheSameArguments)
{
    ui_text_tables::ExpectBothLanguagesAlike<SolverText>();
}

TEST(ResultTexts, LanguagePickAndReasonTexts)
{
    EXPECT_EQ(SolverTextFor(SolverText::UnknownMold, Language(1)), QStringLiteral("未知模具"));
    // Only 1 selects Chinese. Other nonzero values such as 2 and 255 give English, so the flag
    // must not be treated as a plain true/false.
    for (std::uint8_t other : {0, 2, 255})
        EXPECT_EQ(SolverTextFor(SolverText::UnknownMold, Language(other)), QStringLiteral("Unknown mold"));

    EXPECT_EQ(UnplacedReasonText(Envelope, Language(0)),
              QStringLiteral("height and footprint exceed the rotation envelope"));
    EXPECT_EQ(UnplacedReasonText(Load, Language(0)),
              QStringLiteral("would exceed the arm maximum load weight"));
    EXPECT_EQ(UnplacedReasonText(Space, Language(0)),
              QStringLiteral("remaining upper/lower spider space is insufficient"));
    // A code outside the enum falls back to the Space text instead of failing; -1 below checks the
    // same on the negative side in Chinese.
    EXPECT_EQ(UnplacedReasonText(static_cast<UnplacedReasonCode>(7), Language(0)),
              UnplacedReasonText(Space, Language(0)));
    EXPECT_EQ(UnplacedReasonText(Envelope, Language(1)), QStringLiteral("高度/尺寸叠加后超出回转球允许范围"));
    EXPECT_EQ(UnplacedReasonText(Load, Language(1)), QStringLiteral("超过工作臂最大承载重量"));
    EXPECT_EQ(UnplacedReasonText(static_cast<UnplacedReasonCode>(-1), Language(1)),
              QStringLiteral("当前上/下盘剩余位置不足"));

    EXPECT_EQ(IssueCodeForReason(Envelope), RotationEnvelope);
    EXPECT_EQ(IssueCodeForReason(Space), NoRoom);
    EXPECT_EQ(IssueCodeForReason(Load), ArmLoad);
    // The issue code has the same fallback as the text, so an unknown reason yields a matching
    // pair: the lack-of-space text and NoRoom.
    EXPECT_EQ(IssueCodeForReason(static_cast<UnplacedReasonCode>(9)), NoRoom);
}

TEST(ResultTexts, ReasonGroups)
{
    std::vector<UnplacedGroup> groups;
    // A group is keyed by mold index and reason together. The third call finds the first group and
    // raises its count to 2, while Envelope for the same mold opens a new one. New groups go to
    // the end, so the list keeps the order in which they were first met.
    AddReasonGroup(groups, 1, Space);
    AddReasonGroup(groups, 0, Space);
    AddReasonGroup(groups, 1, Space);
    AddReasonGroup(groups, 1, Envelope);
    EXPECT_EQ(groups, (std::vector<UnplacedGroup>{{1, Space, 2}, {0, Space, 1}, {1, Envelope, 1}}));

    const std::vector<MoldRecord> molds = {Named(QStringLiteral("a")), Named(QStringLiteral("B")),
                                           Named(QStringLiteral("Bb"))};
    EXPECT_TRUE(CompareReasonGroups(molds, {0, Space, 3}, {1, Space, 2}));  // larger count first
    // With equal counts the name decides, not the index. 'B' is 0x42 and 'a' is 0x61, so a
    // case-insensitive or locale-aware comparison would turn this result round.
    EXPECT_TRUE(CompareReasonGroups(molds, {1, Space, 2}, {0, Space, 2}));  // "B" before "a" by code unit
    EXPECT_TRUE(CompareReasonGroups(molds, {1, Space, 2}, {2, Space, 2}));  // a prefix first
    EXPECT_TRUE(CompareReasonGroups(molds, {9, Space, 2}, {1, Space, 2}));  // no mold: the empty name
    // The reason is no tie-breaker. Both directions must be false so that a sort sees the two
    // groups as equivalent.
    EXPECT_FALSE(CompareReasonGroups(molds, {1, Envelope, 2}, {1, Space, 2}));  // same name: neither first
    EXPECT_FALSE(CompareReasonGroups(molds, {1, Space, 2}, {1, Envelope, 2}));
}

TEST(ResultTexts, SummaryExamples)
{
    const std::vector<MoldRecord> molds = {Named(QStringLiteral("A")), Named(QStringLiteral("B"))};

    // Three copies of A and one of B short of space.
    {
        LayoutResult result;
        SummarizeUnplaced(
            result, std::vector<PendingMold>{Copy(0, Space), Copy(1, Space), Copy(0, Space), Copy(0, Space)},
            molds, Language(0));
        // With space as the sole reason there is one overview line, and it alone carries the
        // advice; the detail lines end after the reason.
        EXPECT_EQ(
            result.notes,
            QStringList({QStringLiteral("Unplaced 4: remaining upper/lower spider space is insufficient. Try "
                                        "reducing quantity or choosing a larger machine."),
                         QStringLiteral("A x3: remaining upper/lower spider space is insufficient."),
                         QStringLiteral("B x1: remaining upper/lower spider space is insufficient.")}));
        // Each issue holds the code, the mold index and the number of copies, here three of mold 0
        // and one of mold 1.
        EXPECT_EQ(result.issues, (std::vector<LayoutIssue>{{NoRoom, 0, 3}, {NoRoom, 1, 1}}));
    }
    // Two copies of B beyond the envelope, one of A refused by the load: English and Chinese.
    const std::vector<PendingMold> mixed = {Copy(1, Envelope), Copy(0, Load), Copy(1, Envelope)};
    {
        LayoutResult result;
        SummarizeUnplaced(result, mixed, molds, Language(2));
        // Load gets its own overview line, counting 1 of the 3, and the second line covers the
        // other reason. Both quote the full total of 3. B leads the details with its count of 2,
        // although A has the lower index and the earlier name.
        EXPECT_EQ(result.notes,
                  QStringList({QStringLiteral("Unplaced 3: 1 would exceed the arm maximum load weight."),
                               QStringLiteral("Unplaced 3: height and footprint exceed the current "
                                              "rotation envelope."),
                               QStringLiteral("B x2: height and footprint exceed the rotation envelope."),
                               QStringLiteral("A x1: would exceed the arm maximum load weight.")}));
        EXPECT_EQ(result.issues, (std::vector<LayoutIssue>{{RotationEnvelope, 1, 2}, {ArmLoad, 0, 1}}));
    }
    {
        LayoutResult result;
        SummarizeUnplaced(result, mixed, molds, Language(1));
        EXPECT_EQ(result.notes,
                  QStringList({QStringLiteral("未装 3 件，其中 1 件超过工作臂最大承载重量。"),
                               QStringLiteral("未装 3 件：高度/尺寸叠加后超出当前加热室回转空间允许范围。"),
                               QStringLiteral("B x2：高度/尺寸叠加后超出回转球允许范围。"),
                               QStringLiteral("A x1：超过工作臂最大承载重量。")}));
    }
}

TEST(ResultTexts, SummaryOverviewLines)
{
    const std::vector<MoldRecord> molds = {Named(QStringLiteral("A")), Named(QStringLiteral("B"))};
    // Only load: one overview line.
    {
        LayoutResult result;
        // Parentheses matter here: they make a vector of five equal copies.
        SummarizeUnplaced(result, std::vector<PendingMold>(5, Copy(0, Load)), molds, Language(0));
        ASSERT_EQ(result.notes.size(), 2);
        // When load blocks the whole remainder, the line gives the reason directly instead of the
        // "1 would exceed" form used for a part of it.
        EXPECT_EQ(result.notes[0], QStringLiteral("Unplaced 5: would exceed the arm maximum load weight."));
        EXPECT_EQ(result.notes[1], QStringLiteral("A x5: would exceed the arm maximum load weight."));
        EXPECT_EQ(result.issues, (std::vector<LayoutIssue>{{ArmLoad, 0, 5}}));

        LayoutResult cn;
        SummarizeUnplaced(cn, std::vector<PendingMold>(5, Copy(0, Load)), molds, Language(1));
        EXPECT_EQ(cn.notes[0], QStringLiteral("未装 5 件：超过工作臂最大承载重量。"));
    }
    // Envelope and space, plus load.
    {
        const std::vector<PendingMold> all = {Copy(0, Envelope), Copy(1, Space), Copy(1, Space),
                                              Copy(0, Load)};
        LayoutResult result;
        SummarizeUnplaced(result, all, molds, Language(0));
        ASSERT_GE(result.notes.size(), 2);
        EXPECT_EQ(result.notes[0], QStringLiteral("Unplaced 4: 1 would exceed the arm maximum load weight."));
        // Envelope and space share one line with a count for each. The counts add up to 3, not 4,
        // because the load copy is reported in the line before but still belongs to the total.
        EXPECT_EQ(result.notes[1],
                  QStringLiteral(
                      "Unplaced 4: 1 exceed the rotation envelope, 2 lack remaining dual-spider space."));
        LayoutResult cn;
        SummarizeUnplaced(cn, all, molds, Language(1));
        EXPECT_EQ(cn.notes[0], QStringLiteral("未装 4 件，其中 1 件超过工作臂最大承载重量。"));
        EXPECT_EQ(cn.notes[1],
                  QStringLiteral("未装 4 件：1 件超出回转球允许范围，2 件因当前双盘剩余位置不足。"));
    }
    // Space only, in Chinese.
    {
        LayoutResult result;
        SummarizeUnplaced(result, std::vector<PendingMold>{Copy(1, Space)}, molds, Language(1));
        EXPECT_EQ(
            result.notes,
            QStringList({QStringLiteral("未装 1 件：当前上/下盘剩余位置不足，请尝试减少数量或更换更大机型。"),
                         QStringLiteral("B x1：当前上/下盘剩余位置不足。")}));
    }
    // Nothing remaining: nothing added; existing notes and issues stay.
    {
        LayoutResult result;
        result.notes.append(QStringLiteral("kept"));
        // Placed beforehand to show that the summary appends to the result and does not clear it.
        result.issues.push_back({InvalidInput, -1, 1});
        SummarizeUnplaced(result, {}, molds, Language(0));
        EXPECT_EQ(result.notes, QStringList({QStringLiteral("kept")}));
        EXPECT_EQ(result.issues.size(), 1u);
    }
}

TEST(ResultTexts, AtMostSixDetailLinesAndUnknownMolds)
{
    std::vector<MoldRecord> molds;
    // Names run against the indices: index 0 is "G" and index 6 is "A". All counts are 1, so
    // sorting by name must reverse the input order.
    for (const char* name : {"G", "F", "E", "D", "C", "B", "A"})
        molds.push_back(Named(QString::fromLatin1(name)));
    std::vector<PendingMold> remaining;
    for (std::int32_t i = 0; i < 7; ++i)
        remaining.push_back(Copy(i, Space));
    for (std::uint8_t qCn : {0, 1}) {
        LayoutResult result;
        SummarizeUnplaced(result, remaining, molds, Language(qCn));
        // One overview line, six detail lines and the closing "..." for seven groups.
        ASSERT_EQ(result.notes.size(), 1 + 6 + 1);
        EXPECT_TRUE(result.notes[1].startsWith(QStringLiteral("A x1")));
        EXPECT_TRUE(result.notes[6].startsWith(QStringLiteral("F x1")));
        EXPECT_EQ(result.notes[7], QStringLiteral("..."));
        EXPECT_EQ(result.issues.size(), 7u);  // every group still has its issue
        // Index 0 is "G", last by name and the very group whose detail line was cut, so the cap
        // shortens the notes only.
        EXPECT_EQ(result.issues.back().moldIndex, 0);
    }

    // Six groups: no "...".
    remaining.pop_back();
    LayoutResult six;
    SummarizeUnplaced(six, remaining, molds, Language(0));
    // Dropping index 6 leaves exactly six groups: one overview line plus six details, with nothing
    // cut.
    EXPECT_EQ(six.notes.size(), 7);
    EXPECT_NE(six.notes.back(), QStringLiteral("..."));

    // A mold index outside the list.
    LayoutResult unknown;
    SummarizeUnplaced(unknown, std::vector<PendingMold>{Copy(42, Space)}, molds, Language(0));
    EXPECT_EQ(unknown.notes.back(),
              QStringLiteral("Unknown mold x1: remaining upper/lower spider space is insufficient."));
    // The note shows a placeholder name, but the issue keeps the raw index 42 for whoever reads
    // it. The case after this one covers a negative index.
    EXPECT_EQ(unknown.issues, (std::vector<LayoutIssue>{{NoRoom, 42, 1}}));
    LayoutResult unknownCn;
    SummarizeUnplaced(unknownCn, std::vector<PendingMold>{Copy(-1, Envelope)}, molds, Language(1));
    EXPECT_EQ(unknownCn.notes.back(), QStringLiteral("未知模具 x1：高度/尺寸叠加后超出回转球允许范围。"));
}

TEST(ResultTexts, TiesKeepTheOrderFirstMet)
{
    // Same count and the same name (two molds, not copies of one): the group met first stays first.
    std::vector<MoldRecord> molds = {Named(QStringLiteral("P")), Named(QStringLiteral("P"))};
    // Gives the two records different seq values, so they share a name while remaining separate
    // molds.
    molds[1].seq = molds[0].seq + 1;
    LayoutResult result;
    SummarizeUnplaced(result, std::vector<PendingMold>{Copy(1, Load), Copy(0, Space), Copy(1, Envelope)},
                      molds, Language(0));
    // All three groups have count 1 and the name "P", so the comparison cannot separate them. The
    // expected order, mold 1, 0, 1, is that of the input and follows neither index nor reason; an
    // unstable sort would not guarantee it.
    EXPECT_EQ(result.issues,
              (std::vector<LayoutIssue>{{ArmLoad, 1, 1}, {NoRoom, 0, 1}, {RotationEnvelope, 1, 1}}));
}
