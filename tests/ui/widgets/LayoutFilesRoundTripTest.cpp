// The file commands on the real workbook layer and solver: a solved sample layout saved and
// opened again, LibreOffice showing the saved pictures, and Save Master writing the workbook.

#include "session/StateJson.h"
#include "tests/common/OutsidePrograms.h"
#include "tests/ui/widgets/SampleWindow.h"
#include "tests/ui/support/UiTestDoubles.h"
#include "ui/core/PageSolver.h"
#include "ui/core/PageTexts.h"
#include "ui/core/WhatIfEdits.h"
#include "ui/panes/PagePanes.h"
#include "ui/widgets/WorkbookLayoutStore.h"
#include "workbooks/MasterdataLoad.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace hvtest;

namespace {

// These tests save a solved page to a workbook, open it again and compare the two, and they write
// edited mold specs back to the masterdata workbook. SampleRig joins a controller with test
// doubles to the real file store and the real solver, working on a private copy of the sample
// masterdata. A test requests molds on an arm, which solves the page, then changes view or specs,
// saves, and reads the result back through the controller, openpyxl or LibreOffice. The last test
// takes the same path through a real window. Lengths in rules and solve options are micrometres,
// while boxes and labels show millimetres.
struct SampleRig : ControllerRig {
    QTemporaryDir dir;
    WorkbookLayoutStore store;
    SolverPageSolver realSolver;

    // The defaults are 50 mm and 100 mm, and the first test expects exactly these numbers in the
    // reopened page's rules, so changing them here means changing them there.
    explicit SampleRig(Length clearanceMin = 50000, Length clearanceTarget = 100000,
                       SearchMode mode = SearchMode::Fast)
    {
        // Save Master writes into the masterdata workbook, so each rig works on its own copy and
        // the source tree stays as it was.
        const QString copy = dir.filePath(QStringLiteral("masterdata.xlsx"));
        QFile::copy(QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"), copy);
        // QFile::copy carries the source's permissions over, so a read-only checkout would
        // otherwise leave a copy that Save Master could not write.
        QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        masterdata = ImportMasterdataWorkbook(copy);
        // The solver double hands each call on to the real solver. The lambda holds this, so a rig
        // must stay where it was built and not be copied or moved.
        solver.answer = [this](PageSolveKind kind, const PageSolveInput& input) {
            return realSolver.Solve(kind, input);
        };
        settings.solve.clearanceMin = clearanceMin;
        settings.solve.clearanceTarget = clearanceTarget;
        settings.solve.searchMode = mode;
        // The search mode has to be set before this call, which works on the same options. The
        // options, the masterdata and the store are all in place before Start runs.
        ApplySearchModeFloors(settings.solve);
        workbooks.layer = &store;
        Start();
    }

    // Both model and kind must match, because the tests use RS-3800 Twin as a straight and as an
    // offset arm. The result indexes the masterdata's arms and is passed on as the page's arm
    // index, so it relies on both lists having the same order. With no match it is -1.
    std::int32_t ArmIndex(const QString& model, ArmKind kind) const
    {
        for (std::size_t i = 0; i < masterdata.arms.size(); ++i)
            if (masterdata.arms[i].model == model && masterdata.arms[i].kind == kind)
                return static_cast<std::int32_t>(i);
        return -1;
    }

    // Page 1 on the arm with these copies of molds, solved.
    void Request(std::int32_t arm, const std::vector<std::pair<std::int32_t, std::int32_t>>& copies)
    {
        // Each mold starts at zero, so this request replaces whatever the page asked for before. A
        // mold listed twice keeps the later quantity, and at() throws on an index beyond the mold
        // list.
        std::vector<std::int32_t> quantities(controller.FindPage(1)->molds.size(), 0);
        for (const auto& [mold, quantity] : copies)
            quantities.at(static_cast<std::size_t>(mold)) = quantity;
        // A failed ASSERT returns only from this helper, not from the test that called it. Callers
        // that must not go on have to look at HasFatalFailure.
        ASSERT_TRUE(controller.SetPageRequest(1, arm, quantities));
    }

    // Requests a drum, a fish bin and a cooler box on the straight RS-3800 Twin and solves.
    void Request(std::int32_t layoutId)
    {
        // The arm is looked up in the page's own list here, and without a break the last match
        // would win.
        const LayoutPage& page = *controller.FindPage(layoutId);
        std::int32_t arm = -1;
        for (std::size_t i = 0; i < page.arms.size(); ++i)
            if (page.arms[i].model == QStringLiteral("RS-3800 Twin")
                && page.arms[i].kind == ArmKind::Straight)
                arm = static_cast<std::int32_t>(i);
        // Unlike the other overload, this one starts from the quantities the page already has and
        // sets only three molds to 1. The total of 3 that the first test expects holds because the
        // other molds stand at zero.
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
    // The request below uses fixed mold indices, so an empty or badly loaded masterdata should
    // stop the test here with a clear message.
    ASSERT_GE(rig.masterdata.molds.size(), 3u);
    ASSERT_FALSE(rig.masterdata.arms.empty());
    rig.Request(1);
    {
        LayoutPage& page = rig.Page(1);
        ASSERT_EQ(page.result.placedCount, 3) << page.result.reason.toStdString();
        // These view settings are changed after the solve so that the reopened page can be checked
        // for what the workbook carries: the pane and the zoom come back, the simulation speed
        // does not.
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
    // Opening can succeed and still have something to tell the user, so a clean round trip must
    // also leave the message empty.
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    const LayoutPage& saved = rig.Page(1);
    const LayoutPage& page = rig.Page(opened);
    EXPECT_EQ(page.layoutName, QStringLiteral("Sample"));
    EXPECT_EQ(page.selectedArm, saved.selectedArm);
    EXPECT_EQ(page.quantities, saved.quantities);
    EXPECT_EQ(page.result.placedCount, saved.result.placedCount);
    // Counts alone could agree while copies stand elsewhere, so the placements themselves are
    // compared for both spiders.
    EXPECT_EQ(UpperOrSinglePlacements(page.result), UpperOrSinglePlacements(saved.result));
    EXPECT_EQ(LowerPlacements(page.result), LowerPlacements(saved.result));
    EXPECT_EQ(page.rules.clearanceMin, 50000);
    EXPECT_EQ(page.rules.clearanceTarget, 100000);
    // The reopened page has one clearance alternative, solved at the 100 mm target and not at the
    // 50 mm minimum.
    ASSERT_EQ(page.alternatives.size(), 1u);
    EXPECT_EQ(page.alternatives[0].solveClearanceUm, 100000);
    EXPECT_EQ(page.activeViewPane, ViewPane::View3d);
    // The page was saved at 35 rpm but opens at 20, so the speed is not restored from the file.
    EXPECT_EQ(page.simMajorRpm, 20.0f);
    EXPECT_FLOAT_EQ(page.viewZoom, 1.7f);
    EXPECT_FALSE(page.needsSync);

    // LibreOffice opens the saved workbook with its two pictures.
    if (!SofficeAvailable())
        GTEST_SKIP() << "LibreOffice is not installed";
    // The fods format is a single flat XML file with images inside it, so the pictures can be
    // counted by a plain text search without unpacking anything. A skip just above still leaves
    // the earlier checks counted.
    const QStringList converted = SofficeConvert(QStringLiteral("fods"), {path}, rig.dir.path());
    ASSERT_EQ(converted.size(), 1);
    QFile flat(converted[0]);
    ASSERT_TRUE(flat.open(QIODevice::ReadOnly));
    const QByteArray xml = flat.readAll();
    EXPECT_GE(xml.count("<draw:image"), 2) << "the 2D and 3D pictures";
}

// Save Master is run twice on the same page: first with equal specs, where the file must stay the
// same byte for byte, then after one weight edit, where the new value must be in the sheet.
TEST(LayoutFilesRoundTrip, SaveMasterWritesTheChangedWeightIntoTheWorkbook)
{
    if (!PythonAvailable())
        GTEST_SKIP() << "python3 with openpyxl is not installed";
    SampleRig rig;
    rig.controller.NewButtonClick();
    // Save Master works on the active layout, so page 1 is brought to the front after the New
    // click.
    rig.view.ActivateTab(TabRef{TabKind::Layout, 1});
    const QString workbook = rig.masterdata.workbookPath;
    // The whole file is kept as bytes, because even rewriting equal values would change the
    // workbook. The lambda's QFile closes on return, before the save.
    const QByteArray before = [&] {
        QFile f(workbook);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QString error;
    // Having nothing to write also counts as AllWritten, so the outcome alone cannot show whether
    // the file was touched.
    ASSERT_EQ(rig.controller.SaveMasterFromActiveLayout(error), WriteOutcome::AllWritten)
        << error.toStdString();
    QFile unchanged(workbook);
    ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
    EXPECT_EQ(unchanged.readAll(), before) << "equal specs write nothing";

    rig.Page(1).molds.ChangeMold(0, [](MoldRecord& m) { m.weightKg = 123.4; });
    // Changing the record is not enough by itself: the edit is also marked against the
    // masterdata's own mold 0, as the page's what-if edit.
    MarkWhatIfEdit(rig.Page(1), 0, rig.controller.Masterdata().Data().molds[0]);
    // The save with a real difference asks for confirmation, and the dialog double needs its
    // answer ready beforehand.
    rig.dialogs.answers = {DialogAnswer::Yes};
    ASSERT_EQ(rig.controller.SaveMasterFromActiveLayout(error), WriteOutcome::AllWritten)
        << error.toStdString();
    // openpyxl reads the value back independently of the program's own loader. The column is found
    // by its heading, with 1 added because openpyxl counts columns from 1, and mold 0 is in row 2
    // under the heading row.
    const ProgramRun read =
        RunPython(QStringLiteral("import sys, openpyxl\n"
                                 "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                 "head = [c.value for c in ws[1]]\n"
                                 "print(ws.cell(row=2, column=head.index('WeightKg') + 1).value)\n"),
                  {workbook});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.trimmed(), QByteArray("123.4"));
    // Page 2 is not edited by this test, yet its caption carries the star after the masterdata has
    // been saved from page 1.
    EXPECT_EQ(rig.view.pageCaptions[2], rig.Page(2).layoutName + QStringLiteral(" *"));
}

namespace {

// A round sample mold as its request row shows it, in millimetres.
struct RoundRow {
    std::int32_t mold;
    double diameter;
    double height;
};
// Mold n is data row n + 1 of the product sheet, counting the heading row as 0. The last test step
// relies on this when it edits expected rows 1 and 3.
const RoundRow kRoundRows[] = {{0, 850, 1100}, {2, 1650, 1700}, {4, 600, 950}};

void ExpectRoundRow(ControllerRig& rig, std::int32_t layoutId, const RoundRow& row)
{
    // A control is addressed by kind, page and mold, so the same check serves the masterdata page
    // and the reopened one.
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
    // This is EXPECT and not ASSERT because ASSERT can only be used in a function that returns
    // void.
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    // Entry 0 is the heading row. Each row is a Python repr, so text stands in quotes and a number
    // turned into text would show up as a difference.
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
    // The rows are read before anything is changed, to serve as the base of the expected result at
    // the end.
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
    // The diameter makes a trip through a different notation in the layout workbook, and it must
    // not come back as a spec change, or the Save Master button would light up for an unedited
    // page.
    EXPECT_FALSE(PageSpecsDiffer(rig.Page(opened), rig.controller.Masterdata().Data()));
    EXPECT_FALSE(rig.view.toolbar.saveMaster);

    // Typed edits of one box each: a round mold keeps its round footprint.
    struct Edit {
        // The row before the edit, the one box typed into, its text in millimetres, and the row
        // the page must then show.
        RoundRow row;
        ControlKind box;
        QString text;
        RoundRow expected;
    };
    // The height edit takes mold 2 from 1700 to 1800 and leaves its diameter alone. The width edit
    // types 900 for mold 0, and the length must follow from 850 to 900 as well.
    const Edit edits[] = {
        {kRoundRows[1], ControlKind::HeightBox, QStringLiteral("1800"), {2, 1650, 1800}},
        {kRoundRows[0], ControlKind::WidthBox, QStringLiteral("900"), {0, 900, 1100}},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE("edit of mold " + std::to_string(edit.row.mold));
        const ControlRef ref{edit.box, opened, edit.row.mold, 0};
        // The text goes into the view first because the handler is given only the control's
        // reference and not the typed value.
        rig.view.boxes[ref].text = edit.text;
        rig.controller.MoldSpecEditChange(ref);
        const MoldRecord& mold = rig.Page(opened).molds[static_cast<std::size_t>(edit.row.mold)];
        EXPECT_TRUE(mold.round);
        // Boxes hold millimetres and records micrometres, so a diameter of 1650 must be stored as
        // 1650000 for both length and width.
        EXPECT_EQ(MoldSpecView(mold), (MoldSpecSizes{static_cast<Length>(edit.expected.diameter * 1000),
                                                     static_cast<Length>(edit.expected.diameter * 1000),
                                                     static_cast<Length>(edit.expected.height * 1000)}));
        ExpectRoundRow(rig, opened, edit.expected);
    }
    EXPECT_TRUE(rig.view.toolbar.saveMaster);

    rig.dialogs.answers = {DialogAnswer::Yes};
    ASSERT_EQ(rig.controller.SaveMasterFromActiveLayout(error), WriteOutcome::AllWritten)
        << error.toStdString();
    // Two molds were edited, but the user is asked only once, and the question names the old and
    // new height.
    ASSERT_EQ(rig.dialogs.asked.size(), 1);
    EXPECT_TRUE(rig.dialogs.asked[0].contains(QStringLiteral("Water tank 3000 L: height 1700 mm -> 1800 mm")))
        << rig.dialogs.asked[0].toStdString();
    const QStringList saved = ProductRows(workbook);
    ASSERT_EQ(saved.size(), original.size());
    // The expected sheet is the original with two size texts replaced, so comparing the whole
    // lists also proves that the other rows were left alone.
    QStringList expected = original;
    // The size text is in centimetres: a diameter of 900 mm and a height of 1100 mm read as
    // Ø90*110.
    expected[1].replace(QStringLiteral("'Ø85*110'"), QStringLiteral("'Ø90*110'"));
    expected[3].replace(QStringLiteral("'Ø165*170'"), QStringLiteral("'Ø165*180'"));
    EXPECT_EQ(saved, expected);
}

namespace {

// These are mold indices for the requests below, and they depend on the row order of the sample
// product sheet. Reordering that sheet would silently change what each case loads.
constexpr std::int32_t kWaterTank500 = 0;
constexpr std::int32_t kWaterTank1000 = 1;
constexpr std::int32_t kWaterTank3000 = 2;
constexpr std::int32_t kDrum = 4;
constexpr std::int32_t kWheelieBin = 10;
constexpr std::int32_t kFishBin = 11;
constexpr std::int32_t kCoolerBox = 12;

// Each copy prints as index@x,y widthxdepth, with r added if rotated, for example "4@100,200
// 600x600 r". Copies keep their list order, so the same places in another order count as a
// difference.
QString PlacementsText(const std::vector<PlacedMold>& list)
{
    QStringList copies;
    for (const PlacedMold& p : list)
        copies << QStringLiteral("%1@%2,%3 %4x%5%6")
                      .arg(p.moldIndex)
                      .arg(p.x)
                      .arg(p.y)
                      .arg(p.width)
                      .arg(p.depth)
                      .arg(p.rotated ? QStringLiteral(" r") : QString());
    return copies.join(u';');
}

// What a user reads of a page besides its pictures: the state JSON's arm, rules, result and view,
// the copies where they stand, the clearance the page stands at and the item its combo shows, the
// counts and the notes; one line each.
std::string PageFingerprint(const LayoutPage& page)
{
    const QJsonObject state = QJsonDocument::fromJson(BuildLayoutStateJson(page).toUtf8()).object();
    QStringList print;
    // Only these parts of the state are compared. Each value is wrapped in an object of its own
    // because a QJsonDocument holds an object or an array, not a bare number or string.
    for (const char* key :
         {"layoutName", "moldCount", "quantityFingerprint", "arm", "rules", "result", "view"})
        print << QString::fromLatin1(key) + u'='
                     + QString::fromUtf8(QJsonDocument(QJsonObject{{QString::fromLatin1(key), state[key]}})
                                             .toJson(QJsonDocument::Compact));
    print << QStringLiteral("upper=") + PlacementsText(page.result.upperPlacements)
          << QStringLiteral("lower=") + PlacementsText(page.result.lowerPlacements)
          << QStringLiteral("single=") + PlacementsText(page.result.singlePlacements);
    // The clearance the page is evaluated at and the one its result was solved at are separate
    // values, so both are printed.
    print << QStringLiteral("clearance=%1 drawn at %2")
                 .arg(PageEvaluationClearance(page))
                 .arg(page.result.solveClearance);
    const PageViewState& view = page.view;
    // value() gives an empty string for an index outside the list, so a page without a chosen item
    // still prints.
    print << QStringLiteral("item=") + view.clearanceItems.value(view.clearanceIndex);
    QStringList loaded;
    for (const std::int32_t count : page.loadedCounts)
        loaded << QString::number(count);
    print << QStringLiteral("loaded=") + loaded.join(u',');
    print << QStringLiteral("notes=") + page.result.notes.join(u'|');
    print << QStringLiteral("statusText=") + page.statusText;
    print << QStringLiteral("status=") + view.status.badgeText + u'|' + view.status.statusLine;
    print << QStringLiteral("riserNote=") + view.status.riserNote;
    // One line per fact keeps a failure readable, since gtest shows a line by line difference for
    // texts with several lines.
    return print.join(u'\n').toStdString();
}

// The page's three panes as painted, the selection left out: a saved layout keeps none.
std::vector<QImage> PanePictures(const MainController& controller, LayoutPage page)
{
    // The page was passed by value, so clearing the selection here does not touch the caller's
    // page.
    page.selectedRectIndex = -1;
    std::vector<QImage> pictures;
    for (const ViewPane pane : {ViewPane::Upper2d, ViewPane::Lower2d, ViewPane::View3d}) {
        // A fixed size and a white ground leave the page as the only thing that can differ between
        // two pictures.
        QImage image(QSize(428, 328), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        if (pane == ViewPane::View3d)
            PaintPage3dPane(painter, image.size(), page, controller.PanesLook());
        else
            PaintPage2dPane(painter, image.size(), page, pane, controller.PanesLook());
        pictures.push_back(image);
    }
    return pictures;
}

// The Layout Summary as a person reads it agrees with the hidden Data sheet and the page saved: the
// result word, the loaded counts, the notes, the description and the clearance.
void ExpectSummaryAgreesWithData(const QString& path, const LayoutPage& page)
{
    // The script reads fixed cells for the heading block and finds the rest by the labels in the
    // first column. The rows are walked in reverse so that the topmost row wins when a label
    // occurs twice. Loaded copies are summed from the numeric fifth column below the Seq row and
    // set against the "upper / lower" text, so two parts of the sheet check each other.
    const ProgramRun read = RunPython(
        QStringLiteral(
            "import sys, openpyxl\n"
            "wb = openpyxl.load_workbook(sys.argv[1])\n"
            "ws, data = wb['Layout Summary'], wb['Data']\n"
            "rows = [list(r) for r in ws.iter_rows(values_only=True)]\n"
            "labels = {r[0]: i for i, r in reversed(list(enumerate(rows))) if r and r[0]}\n"
            "print('result=' + str(rows[2][4]))\n"
            "print('clearance=' + str(rows[1][5]) + ' ' + str(rows[1][6]))\n"
            "up, low = rows[4][1].split(' / ')\n"
            "head = labels['Seq']\n"
            "loaded = sum(r[4] for r in rows[head + 1:] if isinstance(r[4], (int, float)))\n"
            "print('loaded=%d upper+lower=%d' % (loaded, int(up) + int(low)))\n"
            "notes = []\n"
            "if 'Notes' in labels:\n"
            "    notes = [r[1] for r in rows[labels['Notes']:head - 1] if r[1]]\n"
            "print('notes=' + ' '.join(notes))\n"
            "d = labels.get('Description')\n"
            "print('description=' + (' '.join(r[1] for r in rows[d:] if r[1]) if d else ''))\n"
            "drows = [list(r) for r in data.iter_rows(values_only=True)]\n"
            "cells = {r[0]: r for r in drows if r and r[0]}\n"
            "print('data placed=%d feasible=%d' % (cells['PlacedCount'][1], cells['Feasible'][1]))\n"
            "print('data stub=' + str(drows[8][3] or ''))\n"),
        {path});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    const QStringList lines = QString::fromUtf8(read.out).split(u'\n', Qt::SkipEmptyParts);
    // The script prints key=value lines, and the first line with the key is taken. The placeholder
    // makes a missing line fail with a readable text.
    const auto value = [&](const QString& key) {
        for (const QString& line : lines)
            if (line.startsWith(key + u'='))
                return line.mid(key.size() + 1);
        return QStringLiteral("<missing>");
    };
    const LayoutResult& r = page.result;
    EXPECT_EQ(value(QStringLiteral("result")),
              r.feasible ? QStringLiteral("Feasible") : QStringLiteral("Partial"));
    // One arg() fills both places of %1, so 3 placed copies must read "3 upper+lower=3": the
    // listed copies and the heading's sum both have to equal the placed count.
    EXPECT_EQ(value(QStringLiteral("loaded")), QStringLiteral("%1 upper+lower=%1").arg(r.placedCount));
    EXPECT_EQ(value(QStringLiteral("data placed")),
              QStringLiteral("%1 feasible=%2").arg(r.placedCount).arg(r.feasible ? 1 : 0));
    const QString shownAt = FormatDisplayLength(PageEvaluationClearance(page), LengthUnit::Millimetre);
    EXPECT_TRUE(value(QStringLiteral("clearance")).startsWith(QStringLiteral("Clearance ") + shownAt))
        << value(QStringLiteral("clearance")).toStdString();
    // The description is the note the page showed; it never speaks of another layout's copies.
    const QString description = value(QStringLiteral("description"));
    // The script joins the description's rows with spaces, so line breaks in the status text are
    // turned into spaces before comparing.
    EXPECT_EQ(description, QString(page.statusText).replace(u'\n', u' '));
    EXPECT_EQ(value(QStringLiteral("data stub")), page.statusText);
    if (!description.isEmpty()) {
        // The notes may go on after the description, so only their beginning has to match.
        EXPECT_TRUE(value(QStringLiteral("notes")).startsWith(description)) << description.toStdString();
    }
}

}  // namespace

// A page saved and opened again shows what it showed: the copies where they stood, the clearance
// it stood at and the Clearance item, the counts, notes and status texts, and the same pane
// pictures; the saved Layout Summary names that clearance, and its Description says what its
// Notes say.
TEST(LayoutFilesRoundTrip, EveryPageStateOpensAsItWasSaved)
{
    // A case only arranges page 1 of a fresh rig. The saving, opening and comparing below is the
    // same for all of them.
    struct Case {
        const char* name;
        std::function<void(SampleRig&)> arrange;
    };
    const auto offset = [](SampleRig& rig) {
        return rig.ArmIndex(QStringLiteral("RS-3800 Twin"), ArmKind::Offset);
    };
    const Case cases[] = {
        {"target item",
         [&](SampleRig& rig) {
             rig.Request(offset(rig), {{kWaterTank1000, 2}});
         }},
        {"relaxed item chosen",
         [&](SampleRig& rig) {
             rig.Request(offset(rig), {{kWaterTank1000, 2}});
             // The relaxed item exists only if the solver offers a second alternative, so this is
             // checked before index 1 is chosen.
             ASSERT_EQ(rig.Page(1).alternatives.size(), 2u);
             ASSERT_TRUE(rig.controller.ChooseClearanceAlternative(1, 1));
         }},
        {"layout kept after a raise",
         [&](SampleRig& rig) {
             rig.Request(offset(rig), {{kWaterTank500, 2}, {kWheelieBin, 3}});
             ASSERT_EQ(rig.Page(1).alternatives.size(), 2u);
             ASSERT_TRUE(rig.controller.ChooseClearanceAlternative(1, 1));
             const ControlRef box{ControlKind::QuantityBox, 1, kWaterTank500, 0};
             // The raise from 2 to 3 is typed into the quantity box while the relaxed item is
             // chosen, so it goes through the edit handler and not through a new page request.
             rig.view.boxes[box].text = QStringLiteral("3");
             rig.controller.QuantityEditChange(box);
         }},
        {"hand-moved copy",
         [&](SampleRig& rig) {
             rig.Request(rig.ArmIndex(QStringLiteral("RS-3800 Twin"), ArmKind::Straight),
                         {{kDrum, 1}, {kFishBin, 1}, {kCoolerBox, 1}});
             LayoutPage& page = rig.Page(1);
             // The move acts on a selected copy in the active pane, so a spider that really holds
             // copies is picked. If the upper one is empty, the lower one is used and the copy
             // goes up.
             page.activeViewPane =
                 page.result.upperPlacements.empty() ? ViewPane::Lower2d : ViewPane::Upper2d;
             page.selectedRectIndex = 0;
             const std::size_t upper = page.result.upperPlacements.size();
             rig.controller.MoveRectToOtherSpider(
                 1, page.activeViewPane == ViewPane::Upper2d ? ViewPane::Lower2d : ViewPane::Upper2d);
             // Without this check a refused move would leave a plain solved page, and the case
             // would pass without testing a moved copy.
             ASSERT_NE(rig.Page(1).result.upperPlacements.size(), upper) << "the copy moved";
         }},
        {"partial page",
         [&](SampleRig& rig) {
             rig.Request(offset(rig), {{kWaterTank3000, 3}, {kWaterTank1000, 3}});
         }},
        {"offset arm on a riser",
         [&](SampleRig& rig) {
             rig.Request(offset(rig), {{kWaterTank3000, 1}});
         }},
    };
    WidgetTestApp();  // the pane pictures need the fonts
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleRig rig(150000, 300000, SearchMode::Balanced);  // the program's defaults
        c.arrange(rig);
        // An ASSERT inside arrange leaves only the lambda, so the test has to stop here itself.
        // The check covers the whole test, so a fatal failure in the previous case's summary check
        // ends the loop too.
        if (testing::Test::HasFatalFailure())
            return;
        const LayoutPage before = rig.Page(1);
        std::printf("%s: %d of %d, item '%s', riser %lld\n", c.name, before.result.placedCount,
                    before.result.requestedCount,
                    before.view.clearanceItems.value(before.view.clearanceIndex).toStdString().c_str(),
                    static_cast<long long>(before.result.offsetArmRiserHeight));

        const QString path = rig.dir.filePath(QStringLiteral("state.xlsx"));
        QString error;
        ASSERT_TRUE(rig.controller.SaveLayoutFile(1, path, QStringLiteral("State"), error,
                                                  BundleRegistration::Register))
            << error.toStdString();
        // The copy is taken after the save because the fingerprint includes the layout name, which
        // the save was given as "State".
        const LayoutPage saved = rig.Page(1);
        std::int32_t opened = 0;
        QString message;
        ASSERT_TRUE(rig.controller.OpenLayoutFile(path, opened, message, BundleRegistration::Register))
            << message.toStdString();
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        const LayoutPage& page = rig.Page(opened);
        EXPECT_EQ(PageFingerprint(page), PageFingerprint(saved));
        const std::vector<QImage> shown = PanePictures(rig.controller, saved);
        const std::vector<QImage> reopened = PanePictures(rig.controller, page);
        // Both lists hold the same three panes in the same order, and QImage's comparison is by
        // content, so one differing pixel fails the pane.
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(reopened[i] == shown[i]) << "pane " << i;

        // Saved again unchanged, the page is the very record it was opened from.
        EXPECT_EQ(MakeSavedLayoutFromPage(page).clearance, MakeSavedLayoutFromPage(saved).clearance);

        // Without Python only the summary check is left out. The comparisons above still count,
        // where a skip would end the remaining cases.
        if (PythonAvailable())
            ExpectSummaryAgreesWithData(path, saved);
    }
}

// In the real window: the relaxed item chosen in the Clearance combo, saved and opened again, shows
// the same item and the same panes; both windows are kept as screenshots.
TEST(LayoutFilesRoundTrip, TheRelaxedItemReopensInTheWindowAsItWasShown)
{
    QTemporaryDir dir;
    // The solve options are changed through the window's arrange callback, with the same
    // clearances and mode as the page state test uses.
    SampleWindow w(0, false, [](MainController& controller) {
        SolveOptions& solve = controller.ArrangeForTests().settings.MutableForTests().solve;
        solve.clearanceMin = 150000;
        solve.clearanceTarget = 300000;
        solve.searchMode = SearchMode::Balanced;
        ApplySearchModeFloors(solve);
    });
    MainController& controller = w.form->Controller();
    std::int32_t arm = -1;
    for (std::size_t i = 0; i < w.Page().arms.size(); ++i)
        if (w.Page().arms[i].model == QStringLiteral("RS-3800 Twin") && IsOffsetArm(w.Page().arms[i]))
            arm = static_cast<std::int32_t>(i);
    std::vector<std::int32_t> quantities(w.Page().molds.size(), 0);
    quantities[kWaterTank1000] = 2;
    ASSERT_TRUE(controller.SetPageRequest(1, arm, quantities));
    // The combo is a real widget, so pending events are run before its items are read.
    QApplication::processEvents();
    QComboBox* combo = w.Tab().ClearanceCombo;
    ASSERT_EQ(combo->count(), 2);
    // The item reads as clearance, then copies placed of copies requested: at the 300 mm target
    // only 1 of the 2 tanks fits.
    EXPECT_EQ(combo->itemText(0), QStringLiteral("300 mm  1/2"));
    combo->setCurrentIndex(1);  // as the user's choice in the list
    QApplication::processEvents();
    const QString item = combo->currentText();
    // At 200 mm both tanks fit, and "relaxed 100 mm" is the distance below the 300 mm target.
    EXPECT_EQ(item, QStringLiteral("200 mm  2/2  relaxed 100 mm"));
    // The panes are grabbed as the widgets draw them. The casts give both pane types the common
    // QWidget pointer that the list needs.
    const auto panes = [](LayoutTab& tab) {
        std::vector<QImage> images;
        for (QWidget* pane : {static_cast<QWidget*>(tab.UpperPane), static_cast<QWidget*>(tab.View3dPane)})
            images.push_back(pane->grab().toImage());
        return images;
    };
    const std::vector<QImage> before = panes(w.Tab());
    w.Shot(QStringLiteral("relaxed-item-before-save"));

    const QString path = dir.filePath(QStringLiteral("relaxed.xlsx"));
    QString message;
    ASSERT_TRUE(
        controller.SaveLayoutFile(1, path, QStringLiteral("Relaxed"), message, BundleRegistration::Register))
        << message.toStdString();
    std::int32_t opened = 0;
    ASSERT_TRUE(controller.OpenLayoutFile(path, opened, message, BundleRegistration::Register))
        << message.toStdString();
    QApplication::processEvents();
    // The opened page has its own tab, so its combo and panes are read from there and not from the
    // tab that was saved.
    LayoutTab& reopened = *w.form->PageTab(opened);
    EXPECT_EQ(reopened.ClearanceCombo->currentText(), item);
    const std::vector<QImage> after = panes(reopened);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(after[i] == before[i]) << "pane " << i;
    w.Shot(QStringLiteral("relaxed-item-after-open"));
}
