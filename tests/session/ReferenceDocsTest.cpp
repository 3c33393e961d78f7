// The reference pages name what the code takes: every handoff key under its owner's table, every
// step operation in the replay's table. A key or operation added without its row fails here.

#include "solver/HandoffCase.h"
#include "ui/core/StepOp.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <map>

namespace {

QString ReadDoc(const char* name)
{
    QFile file(QStringLiteral(HV_SOURCE_DIR "/docs/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// The first cells of the table rows under each heading, keyed by the heading's text.
std::map<QString, QStringList> FirstCellsByHeading(const QString& doc)
{
    std::map<QString, QStringList> cells;
    QString heading;
    for (const QString& line : doc.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('#'))) {
            heading = line.section(QLatin1Char(' '), 1).trimmed();
            continue;
        }
        if (line.startsWith(QStringLiteral("| ")) && !line.startsWith(QStringLiteral("|---")))
            cells[heading] << line.section(QLatin1Char('|'), 1, 1);
    }
    return cells;
}

// Whether a cell names `name` in backticks, alone or as the last part of a dotted name.
bool CellNames(const QString& cell, const QString& name)
{
    const QRegularExpression pattern(QStringLiteral("[`.]%1`").arg(QRegularExpression::escape(name)));
    return pattern.match(cell).hasMatch();
}

bool AnyCellNames(const QStringList& cells, const QString& name)
{
    for (const QString& cell : cells)
        if (CellNames(cell, name))
            return true;
    return false;
}

}  // namespace

TEST(ReferenceDocs, TheHandoffPageHasARowForEveryKeyUnderItsOwner)
{
    const std::map<QString, QStringList> tables = FirstCellsByHeading(ReadDoc("handoff.md"));
    const std::map<QString, QString> headingOf = {
        {QString(), QStringLiteral("The layout (the top-level object)")},
        {QStringLiteral("layoutSearchProfile"), QStringLiteral("The layout (the top-level object)")},
        {QStringLiteral("arm"), QStringLiteral("The arm (`arm`)")},
        {QStringLiteral("molds"), QStringLiteral("A mold (an element of `molds`)")}};
    const std::vector<HandoffKey> keys = HandoffKeys();
    ASSERT_GT(keys.size(), 30u);
    for (const HandoffKey& k : keys) {
        ASSERT_TRUE(headingOf.count(k.owner)) << k.owner.toStdString();
        const auto table = tables.find(headingOf.at(k.owner));
        ASSERT_NE(table, tables.end()) << headingOf.at(k.owner).toStdString();
        EXPECT_TRUE(AnyCellNames(table->second, k.key))
            << "docs/handoff.md has no row for \"" << k.key.toStdString() << "\" of "
            << (k.owner.isEmpty() ? "the layout" : k.owner.toStdString());
    }
}

TEST(ReferenceDocs, TheReplayPageHasARowForEveryOperation)
{
    const std::map<QString, QStringList> tables = FirstCellsByHeading(ReadDoc("replay.md"));
    const auto operations = tables.find(QStringLiteral("Operations"));
    ASSERT_NE(operations, tables.end());
    std::int32_t named = 0;
    // The operations are numbered from 0; the name table ends where a number has no name.
    for (std::int32_t i = 0; i < 1000; ++i) {
        const QString name = StepOpName(static_cast<StepOp>(i));
        if (name.isEmpty())
            break;
        EXPECT_TRUE(AnyCellNames(operations->second, name))
            << "docs/replay.md has no row for " << name.toStdString();
        ++named;
    }
    EXPECT_GT(named, 25);
}

TEST(ReferenceDocs, ACellNamesOnlyWholeNames)
{
    EXPECT_TRUE(
        CellNames(QStringLiteral(" `footprintXMm`, `footprintZMm` "), QStringLiteral("footprintZMm")));
    EXPECT_TRUE(CellNames(QStringLiteral(" `layoutSearchProfile.qUsePolarRings` "),
                          QStringLiteral("qUsePolarRings")));
    EXPECT_FALSE(CellNames(QStringLiteral(" `offsetSpiderDiameterMm` "), QStringLiteral("SpiderDiameterMm")));
    EXPECT_FALSE(CellNames(QStringLiteral(" the `arm` "), QStringLiteral("ar")));
}
