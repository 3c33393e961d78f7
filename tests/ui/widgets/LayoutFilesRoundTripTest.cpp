// The file commands on the real workbook layer and solver: a solved sample layout saved and
// opened again, LibreOffice showing the saved pictures, and Save Master writing the workbook.

#include "tests/common/OutsidePrograms.h"
#include "tests/ui/support/UiTestDoubles.h"
#include "ui/core/PageSolver.h"
#include "ui/core/WhatIfEdits.h"
#include "ui/widgets/WorkbookLayoutStore.h"
#include "workbooks/MasterdataLoad.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hvtest;

namespace {

struct SampleRig : ControllerRig {
    QTemporaryDir dir;
    WorkbookLayoutStore store;
    SolverPageSolver realSolver;

    SampleRig()
    {
        const QString copy = dir.filePath(QStringLiteral("masterdata.xlsx"));
        QFile::copy(QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"), copy);
        QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        masterdata = ImportMasterdataWorkbook(copy);
        solver.answer = [this](PageSolveKind kind, const PageSolveInput& input) {
            return realSolver.Solve(kind, input);
        };
        settings.solve.clearanceMin = 50000;
        settings.solve.clearanceTarget = 100000;
        workbooks.layer = &store;
        Start();
    }

    // Requests a drum, a fish bin and a cooler box on the straight RS-3800 Twin and solves.
    void Request(std::int32_t layoutId)
    {
        const LayoutPage& page = *controller.FindPage(layoutId);
        std::int32_t arm = -1;
        for (std::size_t i = 0; i < page.arms.size(); ++i)
            if (page.arms[i].model == QStringLiteral("RS-3800 Twin")
                && page.arms[i].kind == ArmKind::Straight)
                arm = static_cast<std::int32_t>(i);
        std::vector<std::int32_t> quantities = page.quantities;
        for (const std::int32_t mold : {4, 11, 12})
            quantities.at(mold) = 1;
        ASSERT_TRUE(controller.SetPageRequest(layoutId, arm, quantities));
    }
};

}  // namespace

TEST(LayoutFilesRoundTrip, ASavedSampleLayoutOpensAsTheSamePage)
{
    SampleRig rig;
    ASSERT_GE(rig.masterdata.molds.size(), 3u);
    ASSERT_FALSE(rig.masterdata.arms.empty());
    rig.Request(1);
    {
        LayoutPage& page = rig.Page(1);
        ASSERT_EQ(page.result.placedCount, 3) << page.result.reason.toStdString();
        page.activeViewPane = ViewPane::View3d;
        page.simMajorRpm = 35.0f;
        page.viewZoom = 1.7f;
    }
    const QString path = rig.dir.filePath(QStringLiteral("sample layout.xlsx"));
    QString error;
    ASSERT_TRUE(
        rig.controller.SaveLayoutFile(1, path, QStringLiteral("Sample"), error, BundleRegistration::Register))
        << error.toStdString();
    ASSERT_TRUE(QFile::exists(path));

    std::int32_t opened = 0;
    QString message;
    ASSERT_TRUE(rig.controller.OpenLayoutFile(path, opened, message, BundleRegistration::Register))
        << message.toStdString();
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    const LayoutPage& saved = rig.Page(1);
    const LayoutPage& page = rig.Page(opened);
    EXPECT_EQ(page.layoutName, QStringLiteral("Sample"));
    EXPECT_EQ(page.selectedArm, saved.selectedArm);
    EXPECT_EQ(page.quantities, saved.quantities);
    EXPECT_EQ(page.result.placedCount, saved.result.placedCount);
    EXPECT_EQ(UpperOrSinglePlacements(page.result), UpperOrSinglePlacements(saved.result));
    EXPECT_EQ(LowerPlacements(page.result), LowerPlacements(saved.result));
    EXPECT_EQ(page.rules.clearanceMin, 50000);
    EXPECT_EQ(page.rules.clearanceTarget, 100000);
    ASSERT_EQ(page.alternatives.size(), 1u);
    EXPECT_EQ(page.alternatives[0].solveClearanceUm, 100000);
    EXPECT_EQ(page.activeViewPane, ViewPane::View3d);
    EXPECT_EQ(page.simMajorRpm, 20.0f);
    EXPECT_FLOAT_EQ(page.viewZoom, 1.7f);
    EXPECT_FALSE(page.needsSync);

    // LibreOffice opens the saved workbook with its two pictures.
    if (!SofficeAvailable())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QStringList converted = SofficeConvert(QStringLiteral("fods"), {path}, rig.dir.path());
    ASSERT_EQ(converted.size(), 1);
    QFile flat(converted[0]);
    ASSERT_TRUE(flat.open(QIODevice::ReadOnly));
    const QByteArray xml = flat.readAll();
    EXPECT_GE(xml.count("<draw:image"), 2) << "the 2D and 3D pictures";
}

TEST(LayoutFilesRoundTrip, SaveMasterWritesTheChangedWeightIntoTheWorkbook)
{
    if (!PythonAvailable())
        GTEST_SKIP() << "python3 with openpyxl is not installed";
    SampleRig rig;
    rig.controller.NewButtonClick();
    rig.view.ActivateTab(TabRef{TabKind::Layout, 1});
    const QString workbook = rig.masterdata.workbookPath;
    const QByteArray before = [&] {
        QFile f(workbook);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QString error;
    ASSERT_TRUE(rig.controller.SaveMasterFromActiveLayout(error)) << error.toStdString();
    QFile unchanged(workbook);
    ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
    EXPECT_EQ(unchanged.readAll(), before) << "equal specs write nothing";

    rig.Page(1).molds.ChangeMold(0, [](MoldRecord& m) { m.weightKg = 123.4; });
    MarkWhatIfEdit(rig.Page(1), 0, rig.controller.Masterdata().Data().molds[0]);
    rig.dialogs.answers = {DialogAnswer::Yes};
    ASSERT_TRUE(rig.controller.SaveMasterFromActiveLayout(error)) << error.toStdString();
    const ProgramRun read =
        RunPython(QStringLiteral("import sys, openpyxl\n"
                                 "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                 "head = [c.value for c in ws[1]]\n"
                                 "print(ws.cell(row=2, column=head.index('WeightKg') + 1).value)\n"),
                  {workbook});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.trimmed(), QByteArray("123.4"));
    EXPECT_EQ(rig.view.pageCaptions[2], rig.Page(2).layoutName + QStringLiteral(" *"));
}

namespace {

// A round sample mold as its request row shows it, in millimetres.
struct RoundRow {
    std::int32_t mold;
    double diameter;
    double height;
};
const RoundRow kRoundRows[] = {{0, 850, 1100}, {2, 1650, 1700}, {4, 600, 950}};

void ExpectRoundRow(ControllerRig& rig, std::int32_t layoutId, const RoundRow& row)
{
    const auto ref = [&](ControlKind kind) { return ControlRef{kind, layoutId, row.mold, 0}; };
    EXPECT_DOUBLE_EQ(rig.view.boxes[ref(ControlKind::LengthBox)].value, row.diameter);
    EXPECT_DOUBLE_EQ(rig.view.boxes[ref(ControlKind::WidthBox)].value, row.diameter);
    EXPECT_DOUBLE_EQ(rig.view.boxes[ref(ControlKind::HeightBox)].value, row.height);
    EXPECT_EQ(rig.view.texts[ref(ControlKind::WidthLabel)], QString::number(row.diameter));
    EXPECT_EQ(rig.view.texts[ref(ControlKind::HeightLabel)], QString::number(row.height));
}

// The product sheet's rows as openpyxl reads them, one line per row.
QStringList ProductRows(const QString& workbook)
{
    const ProgramRun read =
        RunPython(QStringLiteral("import sys, openpyxl\n"
                                 "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                 "for r in ws.iter_rows(values_only=True): print(repr(r))\n"),
                  {workbook});
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    return QString::fromUtf8(read.out).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace

// A round mold shows its diameter as length and width whether it was read from the masterdata
// ("Ø85*110") or from a layout workbook (which writes the diameter twice); an unedited reopened
// layout differs from the masterdata in nothing; an edited height keeps the mold round; Save
// Master rewrites only the edited rows, in their own shape word and size-text form.
TEST(LayoutFilesRoundTrip, RoundMoldsReadEitherWayShowOneViewAndSaveOnlyWhatChanged)
{
    if (!PythonAvailable())
        GTEST_SKIP() << "python3 with openpyxl is not installed";
    SampleRig rig;
    const QString workbook = rig.masterdata.workbookPath;
    const QStringList original = ProductRows(workbook);
    rig.Request(1);
    for (const RoundRow& row : kRoundRows) {
        SCOPED_TRACE("masterdata, mold " + std::to_string(row.mold));
        ExpectRoundRow(rig, 1, row);
    }

    const QString path = rig.dir.filePath(QStringLiteral("round.xlsx"));
    QString error;
    ASSERT_TRUE(
        rig.controller.SaveLayoutFile(1, path, QStringLiteral("Round"), error, BundleRegistration::Register))
        << error.toStdString();
    std::int32_t opened = 0;
    QString message;
    ASSERT_TRUE(rig.controller.OpenLayoutFile(path, opened, message, BundleRegistration::Register))
        << message.toStdString();
    for (const RoundRow& row : kRoundRows) {
        SCOPED_TRACE("layout workbook, mold " + std::to_string(row.mold));
        ExpectRoundRow(rig, opened, row);
    }
    EXPECT_FALSE(PageSpecsDiffer(rig.Page(opened), rig.controller.Masterdata().Data()));
    EXPECT_FALSE(rig.view.toolbar.saveMaster);

    // Typed edits of one box each: a round mold keeps its round footprint.
    struct Edit {
        RoundRow row;
        ControlKind box;
        QString text;
        RoundRow expected;
    };
    const Edit edits[] = {
        {kRoundRows[1], ControlKind::HeightBox, QStringLiteral("1800"), {2, 1650, 1800}},
        {kRoundRows[0], ControlKind::WidthBox, QStringLiteral("900"), {0, 900, 1100}},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE("edit of mold " + std::to_string(edit.row.mold));
        const ControlRef ref{edit.box, opened, edit.row.mold, 0};
        rig.view.boxes[ref].text = edit.text;
        rig.controller.MoldSpecEditChange(ref);
        const MoldRecord& mold = rig.Page(opened).molds[static_cast<std::size_t>(edit.row.mold)];
        EXPECT_TRUE(mold.round);
        EXPECT_EQ(MoldSpecView(mold), (MoldSpecSizes{static_cast<Length>(edit.expected.diameter * 1000),
                                                     static_cast<Length>(edit.expected.diameter * 1000),
                                                     static_cast<Length>(edit.expected.height * 1000)}));
        ExpectRoundRow(rig, opened, edit.expected);
    }
    EXPECT_TRUE(rig.view.toolbar.saveMaster);

    rig.dialogs.answers = {DialogAnswer::Yes};
    ASSERT_TRUE(rig.controller.SaveMasterFromActiveLayout(error)) << error.toStdString();
    ASSERT_EQ(rig.dialogs.asked.size(), 1);
    EXPECT_TRUE(rig.dialogs.asked[0].contains(QStringLiteral("Water tank 3000 L: height 1700 mm -> 1800 mm")))
        << rig.dialogs.asked[0].toStdString();
    const QStringList saved = ProductRows(workbook);
    ASSERT_EQ(saved.size(), original.size());
    QStringList expected = original;
    expected[1].replace(QStringLiteral("'Ø85*110'"), QStringLiteral("'Ø90*110'"));
    expected[3].replace(QStringLiteral("'Ø165*170'"), QStringLiteral("'Ø165*180'"));
    EXPECT_EQ(saved, expected);
}
