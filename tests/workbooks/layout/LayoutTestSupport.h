/*
 * Builds masterdata and saved layouts in memory, writes them to workbook files and runs python
 * scripts for the tests. Data starts at Master(): BaseLayout copies its molds and arms and changes
 * some of them, then the layout builders choose an arm and fill in placements. A placement refers
 * to its mold by zero-based index and takes its size from the layout's own copy of the molds, so
 * mold edits have to come before placing. WriteLayoutFile needs the masterdata and the layout
 * together.
 */
#pragma once
// Shared pieces of the layout workbook tests: a masterdata, three layouts (two spiders on a
// straight arm, one list on an offset arm, no arm), workbooks written with our own package,
// and python runs for openpyxl and the version generator.

#include "model/ArmGeometry.h"
#include "model/LayoutMetrics.h"
#include "workbooks/LayoutWorkbookHelpers.h"
#include "workbooks/LayoutWorkbookOpen.h"
#include "workbooks/SavedLayout.h"
#include "xlsx/XlsxWorkbook.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "tests/common/OutsidePrograms.h"
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Stays in the global namespace, where QString lives: gtest looks PrintTo up by argument type and
// would not find it inside layouttest.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace layouttest {

// Length units in one millimetre. Bare numbers are in the same unit, so 450500 is 450.5 mm, a
// value that is lost if something rounds to whole millimetres.
inline constexpr Length kMm = 1000;
inline constexpr const char* kPython = "/usr/bin/python3";

inline MoldRecord Mold(std::int32_t seq, const QString& name, Length l, Length w, Length h, double kg,
                       std::int32_t count, const QString& colour, bool round = false)
{
    MoldRecord m;
    m.sheetRow = seq + 1;
    m.seq = seq;
    m.name = name;
    m.client = QStringLiteral("Client ") + QString::number(seq);
    m.length = l;
    // A round mold has one diameter, so w is ignored and the length is used for both sides.
    m.width = round ? l : w;
    m.height = h;
    m.weightKg = kg;
    m.moldCount = count;
    m.round = round;
    if (!colour.isEmpty()) {
        m.colorText = colour;
        // Accepts the colour with or without the hash: "#3366CC" and "3366CC" both give 0x3366CC.
        // The text keeps the form it was given, and an empty colour leaves both fields at their
        // defaults.
        m.colorRgb = static_cast<std::int32_t>(QString(colour).remove(QLatin1Char('#')).toUInt(nullptr, 16));
    }
    // Taken from the stored sizes, not the arguments, so a round mold lists its diameter twice.
    // The text is formatted from these values and must follow them.
    m.sizeValues = {m.length, m.width, m.height};
    m.sizeText = FormatDimensionList(m.sizeValues);
    return m;
}

// Fills the fields of both kinds whatever the kind is, then derives the common ones. For an offset
// arm env and dead have no effect: the envelope is vert and the dead height is 0.
inline ArmModel Arm(ArmKind kind, const QString& model, Length env, Length straightSpider, Length dead,
                    Length vert, Length offsetSpider, Length y, Length horz, std::vector<Length> risers = {})
{
    ArmModel a;
    a.kind = kind;
    a.model = model;
    a.rotationEnvelopeDiameter = kind == ArmKind::Offset ? vert : env;
    a.straightSpiderDiameter = straightSpider;
    a.straightCenterDeadHeight = kind == ArmKind::Offset ? 0 : dead;
    a.offsetVertDiameter = vert;
    a.offsetSpiderDiameter = offsetSpider;
    a.offsetSpiderYOffset = y;
    a.offsetHorzDiameter = horz;
    a.offsetRiserHeights = std::move(risers);
    a.spiderDiameter = kind == ArmKind::Offset ? offsetSpider : straightSpider;
    // These two helpers read the arm itself, so they run after the kind and the diameters are set.
    a.diameter = ArmSpiderDiameter(a);
    a.spiderLevels = ArmSpiderLevels(a);
    return a;
}

// Arms as a file brings them back: no id, load or riser in use.
inline std::vector<ArmModel> StoredArms(std::vector<ArmModel> arms)
{
    for (ArmModel& a : arms) {
        a.id = 0;
        a.maxLoadKg = 0.0;
        a.offsetArmRiserHeight = 0;
    }
    return arms;
}

inline MasterData Master()
{
    MasterData md;
    md.workbookPath = QStringLiteral("/plant/masterdata.xlsx");
    md.molds = {
        Mold(1, QStringLiteral("Tank A"), 800 * kMm, 600 * kMm, 500 * kMm, 50.0, 2,
             QStringLiteral("#3366CC")),
        Mold(2, QStringLiteral("Round B"), 700 * kMm, 700 * kMm, 400 * kMm, 30.0, 1, QString(), true),
        Mold(3, QStringLiteral("模具丙"), 600 * kMm, 500 * kMm, 400 * kMm, 40.0, 3, QStringLiteral("9A6324")),
        Mold(4, QStringLiteral("Tall D"), 800 * kMm, 600 * kMm, 1500 * kMm, 60.25, 1,
             QStringLiteral("f58231")),
    };
    ArmModel straight = Arm(ArmKind::Straight, QStringLiteral("RM-3000"), 4000 * kMm, 3000 * kMm, 600 * kMm,
                            3600 * kMm, 2400 * kMm, 500 * kMm, 3000 * kMm);
    straight.id = 1;
    straight.maxLoadKg = 2000;
    // Shares id and model with the straight arm above, so neither of these tells the two apart;
    // the kind does. The 0 passed as envelope ends up as 3600 mm.
    ArmModel offset = Arm(ArmKind::Offset, QStringLiteral("RM-3000"), 0, 3000 * kMm, 600 * kMm, 3600 * kMm,
                          2400 * kMm, 500 * kMm, 3000 * kMm, {300 * kMm, 450500});
    offset.id = 1;
    offset.maxLoadKg = 2000;
    ArmModel oa = Arm(ArmKind::Offset, QStringLiteral("OA-1"), 0, 0, 0, 3000 * kMm, 2000 * kMm, 400 * kMm,
                      2600 * kMm, {250 * kMm});
    oa.id = 2;
    md.arms = {straight, offset, oa};
    return md;
}

// Turning swaps the footprint: mold 3 of 800 by 600 mm becomes 600 wide and 800 deep. The index is
// not checked and must lie within molds.
inline PlacedMold Place(const std::vector<MoldRecord>& molds, std::int32_t index, Length x, Length y,
                        bool rotated)
{
    const MoldRecord& m = molds[static_cast<std::size_t>(index)];
    PlacedMold p;
    p.moldIndex = index;
    p.x = x;
    p.y = y;
    p.width = rotated ? m.width : m.length;
    p.depth = rotated ? m.length : m.width;
    p.rotated = rotated;
    p.round = m.round;
    return p;
}

// Fields a file carries of a layout; the rest of the result is what the metrics make of it.
inline SavedLayout BaseLayout(const MasterData& md)
{
    SavedLayout l;
    l.layoutName = QStringLiteral("Line 4 / week 12");
    l.stubNote = QStringLiteral("checked by 王工");
    l.molds = md.molds;
    l.molds[0].length = 820 * kMm;  // what-if sizes and weight
    l.molds[0].weightKg = 51.125;
    // The size list and its text are separate copies of the dimensions, so both are renewed after
    // the length goes from 800 to 820 mm.
    l.molds[0].sizeValues = {l.molds[0].length, l.molds[0].width, l.molds[0].height};
    l.molds[0].sizeText = FormatDimensionList(l.molds[0].sizeValues);
    l.molds[3].moldCount = 4;
    // One entry per mold in the same order; the 0 keeps mold 2 in the list with no copies wanted.
    l.quantities = {2, 1, 0, 1};
    l.arms = StoredArms(md.arms);
    if (l.arms.size() > 1)
        l.arms[1].offsetRiserHeights = {300 * kMm, 450500};
    l.useSavedSpecs = true;
    l.optionsPresent = true;
    SolveOptions& o = l.options;
    o.ruleProfileId = QStringLiteral("plant_rules_2");
    o.qRequireEnvelope = false;
    o.qAllowInstalledMove = true;
    o.placedCountWeight = 999;
    o.spacingWeight = -4;
    o.clearanceMin = 12500;
    o.clearanceTarget = 30 * kMm;
    o.searchMode = SearchMode::Balanced;
    o.timeBudgetMs = 45;
    o.timeBudgetFixed = true;  // a file always brings its budget back fixed
    o.maxSequenceVariants = 12;
    o.randomSeed = 77;
    o.qDeterministic = false;
    o.qUseGreedy = false;
    o.qUseSequenceVns = true;
    o.qUsePolarRings = true;
    o.qCn = UiLanguage::English;
    // These view and speed values are exact in binary, so a trip through double or decimal text
    // can be compared without a tolerance.
    l.viewAngleH = -30.5f;
    l.viewAngleV = 12.25f;
    l.viewZoom = 1.75f;
    l.activeViewPane = 2;
    l.viewShownCount = 9;
    l.simMajorRpm = 6.5f;
    l.simMinorRpm = 0.5f;
    l.result.feasible = true;
    l.result.reason = QStringLiteral("Layout feasible.");
    l.result.strategy = QStringLiteral("multi-start / variant 3");
    l.result.notes = QStringList{QStringLiteral("note one"), QStringLiteral("注意 two")};
    return l;
}

inline SavedLayout TwoSpiderLayout(const MasterData& md)
{
    SavedLayout l = BaseLayout(md);
    l.armIndex = 0;
    // Mold 0 is placed with the edited length of 820 mm, not the 800 mm of the masterdata.
    l.result.upperPlacements = {Place(l.molds, 0, -700 * kMm, 123457, false),
                                Place(l.molds, 3, 600 * kMm, 0, true)};
    l.result.lowerPlacements = {Place(l.molds, 1, 0, -450500, false)};
    // Has to follow both spider lists, because the combined list is built from what they hold at
    // this moment.
    RebuildAllPlacementList(l.result);
    return l;
}

inline SavedLayout OffsetArmLayout(const MasterData& md)
{
    SavedLayout l = BaseLayout(md);
    l.layoutName = QStringLiteral("Offset plan");
    l.armIndex = 1;
    // Equals the second riser height of arm 1, the arm chosen above.
    l.result.offsetArmRiserHeight = 450500;
    l.result.feasible = false;
    l.result.reason = QStringLiteral("Current layout is partially loaded.");
    l.result.singlePlacements = {Place(l.molds, 1, 300 * kMm, 0, false),
                                 Place(l.molds, 2, -500 * kMm, 1, true)};
    return l;
}

inline SavedLayout NoArmLayout(const MasterData& md)
{
    SavedLayout l = BaseLayout(md);
    l.layoutName = QStringLiteral("No arm yet");
    // Stands for no arm; the arm list is emptied too, so no index into it would be valid.
    l.armIndex = -1;
    l.arms.clear();
    l.useSavedSpecs = false;
    l.result.notes.clear();
    l.result.singlePlacements = {Place(l.molds, 0, 0, 0, false)};
    return l;
}

using WorkbookPtr = std::unique_ptr<XlsxWorkbook>;

// One sheet of a fresh workbook, read back cell by cell from what was written into it.
class WrittenSheetCells {
public:
    explicit WrittenSheetCells(const QString& sheetName)
        : wb_(NewXlsxWorkbook()), sheet_(wb_->AddSheet(sheetName))
    {}
    QString Text(int r, int c)
    {
        // A cell of another kind gives an empty string, the same as a text cell with nothing in
        // it; Empty() tells a blank cell apart.
        return sheet_->CellType(r, c) == XlsxCellKind::Text ? sheet_->CellText(r, c) : QString();
    }
    double Number(int r, int c)
    {
        // A wrong kind is recorded with its position but does not stop the test, and the value is
        // still returned.
        EXPECT_EQ(sheet_->CellType(r, c), XlsxCellKind::Number) << "row " << r << " column " << c;
        return sheet_->CellNumber(r, c);
    }
    bool Empty(int r, int c) { return sheet_->CellType(r, c) == XlsxCellKind::Empty; }
    XlsxWorksheet& Sheet() { return *sheet_; }

private:
    // Declared before sheet_ because members are initialised in this order and the sheet is
    // requested from the workbook.
    WorkbookPtr wb_;
    XlsxWorksheet* sheet_ = nullptr;
};

// A workbook of a summary sheet and a Data sheet, as the save writes them; edit may change
// the Data sheet after it is written. False with the package's error when the save fails.
inline bool WriteLayoutFile(const QString& path, const MasterData& md, const SavedLayout& layout,
                            const std::function<void(XlsxWorksheet&)>& edit = {}, QString* error = nullptr)
{
    WorkbookPtr wb(NewXlsxWorkbook());
    XlsxWorksheet* summary = wb->AddSheet(QStringLiteral("Layout Summary"));
    XlsxWorksheet* data = wb->AddSheet(QStringLiteral("Data"));
    summary->SetCellText(0, 0, layout.layoutName);
    WriteLayoutDataSheet(*data, md, layout);
    // Runs before the save so that its changes reach the file; an empty function is skipped.
    if (edit)
        edit(*data);
    const bool ok = wb->Save(path);
    // The caller's error string is left untouched on success.
    if (!ok && error != nullptr)
        *error = QString::fromUtf8(wb->LastError());
    return ok;
}

// Runs python with a script text and arguments; the standard output, or an empty array with a
// test failure when the run fails.
inline QByteArray RunPython(const QString& script, const QStringList& args = {})
{
    const hvtest::ProgramRun run = hvtest::RunPython(script, args, {}, 120000);
    if (!run.ok()) {
        // Marks the test as failed without ending it, so callers go on with the empty array.
        ADD_FAILURE() << "python failed: " << run.err.toStdString();
        return {};
    }
    return run.out;
}

inline QJsonObject RunPythonJson(const QString& script, const QStringList& args = {})
{
    // Output that is not a JSON object, including the empty array of a failed run, becomes an
    // empty object. A parse error is not reported by itself, so tests should check for the keys
    // they expect.
    return QJsonDocument::fromJson(RunPython(script, args)).object();
}

}  // namespace layouttest
