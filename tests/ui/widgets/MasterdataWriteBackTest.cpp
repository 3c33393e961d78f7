// Save Master and the Mold Data save on a copy of the sample masterdata workbook: a workbook
// changed from outside after the import, and an older layout workbook whose values the masterdata
// has moved on from. After every step the program's masterdata is what a fresh import reads.

#include "tests/common/OutsidePrograms.h"
#include "tests/ui/support/UiTestDoubles.h"
#include "tests/ui/widgets/OutsideWorkbookEdits.h"
#include "ui/core/MasterdataViews.h"
#include "ui/core/WhatIfEdits.h"
#include "ui/widgets/WorkbookLayoutStore.h"
#include "workbooks/MasterdataLoad.h"
#include "workbooks/ProductSheet.h"
#include "xlsx/XlsxWorkbook.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

struct WorkbookRig : ControllerRig {
    QTemporaryDir dir;
    WorkbookLayoutStore store;
    QString workbook;

    // `prepare` changes the workbook copy before the program reads it.
    explicit WorkbookRig(const std::function<void(const QString& workbook)>& prepare = {})
    {
        workbook = dir.filePath(QStringLiteral("masterdata.xlsx"));
        QFile::copy(QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"), workbook);
        QFile(workbook).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (prepare)
            prepare(workbook);
        masterdata = store.LoadMasterdata(workbook);
        workbooks.layer = &store;
        Start();
    }

    std::size_t MoldIndex(const QString& name) const
    {
        const std::vector<MoldRecord>& molds = controller.Masterdata().Data().molds;
        for (std::size_t i = 0; i < molds.size(); ++i)
            if (molds[i].name == name)
                return i;
        ADD_FAILURE() << "no mold " << name.toStdString();
        return 0;
    }

    // A weight typed on a layout page, as the page's own what-if edit.
    void EditPageWeight(std::int32_t layoutId, std::size_t mold, double kg)
    {
        LayoutPage& page = Page(layoutId);
        const MoldRecord before = page.molds[mold];
        page.molds.ChangeMold(mold, [kg](MoldRecord& m) { m.weightKg = kg; });
        MarkWhatIfEdit(page, mold, before);
    }

    // A size typed on a layout page, as the page's own what-if edit: the mold's length grown.
    void EditPageLength(std::int32_t layoutId, std::size_t mold, Length grown)
    {
        LayoutPage& page = Page(layoutId);
        const MoldRecord before = page.molds[mold];
        page.molds.ChangeMold(mold, [grown](MoldRecord& m) {
            m.length += grown;
            if (!m.sizeValues.empty())
                m.sizeValues[0] += grown;
        });
        MarkWhatIfEdit(page, mold, before);
    }

    // A weight typed into the Mold Data grid.
    void EditMasterdataWeight(std::size_t mold, double kg)
    {
        const ControlRef box = MasterdataBoxRef(ControlKind::MasterdataBox,
                                                {MasterdataMode::Molds, static_cast<std::int32_t>(mold),
                                                 static_cast<std::int32_t>(MasterdataField::MoldWeight)});
        ASSERT_TRUE(view.boxes.count(box));
        view.boxes[box].text = QString::number(kg);
        controller.MasterdataGridEditChange(box);
    }

    double WorkbookWeight(const QString& name)
    {
        for (const MoldRecord& mold : store.LoadMasterdata(workbook).molds)
            if (mold.name == name)
                return mold.weightKg;
        ADD_FAILURE() << "the workbook holds no " << name.toStdString();
        return -1;
    }

    // The program's masterdata is exactly what the workbook holds.
    void ExpectMemoryIsWorkbook(const char* step)
    {
        SCOPED_TRACE(step);
        const MasterData fresh = store.LoadMasterdata(workbook);
        ExpectSame(controller.Masterdata().Data(), fresh);
        ExpectSame(controller.Masterdata().Saved(), fresh);
        EXPECT_FALSE(controller.Masterdata().HasUnsavedEdits());
    }

    static void ExpectSame(const MasterData& memory, const MasterData& fresh)
    {
        EXPECT_EQ(memory.workbookPath, fresh.workbookPath);
        EXPECT_EQ(memory.messages, fresh.messages);
        ASSERT_EQ(memory.molds.size(), fresh.molds.size());
        for (std::size_t i = 0; i < fresh.molds.size(); ++i) {
            const MoldRecord& a = memory.molds[i];
            const MoldRecord& b = fresh.molds[i];
            EXPECT_TRUE(a == b) << b.name.toStdString() << ": weight " << a.weightKg << " / " << b.weightKg
                                << ", size " << a.sizeText.toStdString() << " / " << b.sizeText.toStdString()
                                << ", row " << a.sheetRow << " / " << b.sheetRow << ", name "
                                << a.name.toStdString();
        }
        EXPECT_TRUE(memory.arms == fresh.arms);
    }
};

}  // namespace

// Two what-if weights saved while one mold's row was renamed from outside: the other weight is
// written, the skipped mold is named, the workbook is read again, and a later Mold Data save
// writes its own value and no old one back.
TEST(MasterdataSaveRoundTrip, SaveMasterIntoAWorkbookChangedFromOutsideKeepsMemoryAndWorkbookEqual)
{
    WorkbookRig rig;
    rig.ExpectMemoryIsWorkbook("start-up");
    const std::size_t drum = rig.MoldIndex(QStringLiteral("Drum 200 L"));
    const std::size_t bin = rig.MoldIndex(QStringLiteral("Fish bin"));
    const std::size_t cooler = rig.MoldIndex(QStringLiteral("Cooler box"));
    const double binBefore = rig.controller.Masterdata().Data().molds[bin].weightKg;
    const std::int32_t binRow = rig.controller.Masterdata().Data().molds[bin].sheetRow;

    rig.EditPageWeight(1, drum, 38.0);
    rig.EditPageWeight(1, bin, binBefore + 4.0);
    RenameRowOutside(rig.workbook, binRow, QStringLiteral("Fish bin (old)"));

    rig.view.ActivateTab(TabRef{TabKind::Layout, 1});
    rig.dialogs.answers = {DialogAnswer::Yes};
    QString message;
    EXPECT_EQ(rig.controller.SaveMasterFromActiveLayout(message), WriteOutcome::SomeWritten);
    EXPECT_TRUE(message.contains(QStringLiteral("Fish bin")) && message.contains(QStringLiteral("未写回")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("The other values were written"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("read again"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("in memory"))) << message.toStdString();
    EXPECT_DOUBLE_EQ(rig.WorkbookWeight(QStringLiteral("Drum 200 L")), 38.0);
    EXPECT_DOUBLE_EQ(rig.WorkbookWeight(QStringLiteral("Fish bin (old)")), binBefore);
    rig.ExpectMemoryIsWorkbook("after the partial Save Master");
    // The written edit is the masterdata's now; the skipped one stays the page's.
    EXPECT_EQ(PageWhatIfFields(rig.Page(1), drum), WhatIfFields{});
    EXPECT_TRUE(PageWhatIfFields(rig.Page(1), bin).weight);

    // A Mold Data save of a third mold writes that value and leaves the drum's 38 kg in place.
    rig.EditMasterdataWeight(cooler, 27.0);
    EXPECT_TRUE(rig.controller.Masterdata().HasUnsavedEdits());
    rig.dialogs.answers = {DialogAnswer::Yes};
    rig.controller.SaveMasterClick();
    EXPECT_TRUE(rig.dialogs.messages.isEmpty()) << rig.dialogs.messages.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(rig.WorkbookWeight(QStringLiteral("Cooler box")), 27.0);
    EXPECT_DOUBLE_EQ(rig.WorkbookWeight(QStringLiteral("Drum 200 L")), 38.0);
    rig.ExpectMemoryIsWorkbook("after the Mold Data save");
}

// The three outcomes of Save Master, told apart: all written, some written with the skipped named,
// none written; memory follows the workbook in each.
TEST(MasterdataSaveRoundTrip, SaveMasterReportsAllSomeOrNoneWritten)
{
    struct Case {
        const char* name;
        std::vector<bool> renamed;  // per edited mold: its row renamed from outside first
        WriteOutcome result;
        bool othersWritten;
        std::vector<bool> written;  // per edited mold: the workbook holds the page's value
    };
    const Case cases[] = {
        {"all written", {false, false}, WriteOutcome::AllWritten, false, {true, true}},
        {"some written", {false, true}, WriteOutcome::SomeWritten, true, {true, false}},
        {"none written", {true, true}, WriteOutcome::NoneWritten, false, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkbookRig rig;
        const QString names[] = {QStringLiteral("Drum 200 L"), QStringLiteral("Water tank 500 L")};
        std::vector<double> before;
        for (std::size_t k = 0; k < 2; ++k) {
            const std::size_t mold = rig.MoldIndex(names[k]);
            const MoldRecord& record = rig.controller.Masterdata().Data().molds[mold];
            before.push_back(record.weightKg);
            rig.EditPageWeight(1, mold, record.weightKg + 2.0);
            if (c.renamed[k])
                RenameRowOutside(rig.workbook, record.sheetRow, names[k] + QStringLiteral(" X"));
        }
        rig.view.ActivateTab(TabRef{TabKind::Layout, 1});
        rig.dialogs.answers = {DialogAnswer::Yes};
        QString message;
        EXPECT_EQ(rig.controller.SaveMasterFromActiveLayout(message), c.result) << message.toStdString();
        EXPECT_EQ(message.contains(QStringLiteral("The other values were written")), c.othersWritten)
            << message.toStdString();
        for (std::size_t k = 0; k < 2; ++k) {
            const QString inWorkbook = c.renamed[k] ? names[k] + QStringLiteral(" X") : names[k];
            EXPECT_DOUBLE_EQ(rig.WorkbookWeight(inWorkbook), before[k] + (c.written[k] ? 2.0 : 0.0)) << k;
        }
        rig.ExpectMemoryIsWorkbook(c.name);
    }
}

// An older layout workbook keeps a weight the masterdata has moved on from: Save Master names it
// apart from the page's own edits, with the file's name, and writes it only when chosen as well.
TEST(MasterdataSaveRoundTrip, SaveMasterFromAnOlderLayoutWritesTheFilesValuesOnlyWhenChosen)
{
    WorkbookRig rig;
    const std::size_t drum = rig.MoldIndex(QStringLiteral("Drum 200 L"));
    const std::size_t tank = rig.MoldIndex(QStringLiteral("Water tank 500 L"));
    const double drumSaved = rig.controller.Masterdata().Data().molds[drum].weightKg;
    const QString layout = rig.dir.filePath(QStringLiteral("older layout.xlsx"));
    QString message;
    ASSERT_TRUE(rig.controller.SaveLayoutFile(1, layout, QStringLiteral("Older"), message,
                                              BundleRegistration::Register))
        << message.toStdString();

    // The masterdata moves on after the layout was saved.
    rig.view.ActivateTab(TabRef{TabKind::MoldData});
    rig.EditMasterdataWeight(drum, drumSaved + 3.0);
    rig.dialogs.answers = {DialogAnswer::Yes};
    rig.controller.SaveMasterClick();
    ASSERT_DOUBLE_EQ(rig.WorkbookWeight(QStringLiteral("Drum 200 L")), drumSaved + 3.0);
    rig.ExpectMemoryIsWorkbook("after the Mold Data save");

    std::int32_t opened = 0;
    ASSERT_TRUE(rig.controller.OpenLayoutFile(layout, opened, message, BundleRegistration::Register));
    EXPECT_EQ(rig.Page(opened).molds[drum].weightKg, drumSaved);
    EXPECT_EQ(PageWhatIfFields(rig.Page(opened), drum), WhatIfFields{}) << "no edit of the page's own";
    EXPECT_TRUE(rig.view.toolbar.saveMaster);

    const QString fileLine = QStringLiteral("Drum 200 L: weight %1 kg -> %2 kg")
                                 .arg(drumSaved + 3.0, 0, 'f', 1)
                                 .arg(drumSaved, 0, 'f', 1);
    struct Step {
        const char* name;
        double tankEdit;  // a weight typed on the page first; 0 for none
        SaveChoice choice;
        const char* save;
        const char* discard;
        double drumAfter;
        double tankAfter;
    };
    const double tankBefore = rig.controller.Masterdata().Data().molds[tank].weightKg;
    const Step steps[] = {
        {"no own edit, the default writes nothing", 0, SaveChoice::Save, "Write nothing",
         "Write the file's values", drumSaved + 3.0, tankBefore},
        {"cancelled", 0, SaveChoice::Cancel, "Write nothing", "Write the file's values", drumSaved + 3.0,
         tankBefore},
        {"an own edit, the page's edits only", tankBefore + 1.0, SaveChoice::Save, "Page edits only",
         "With the file's values", drumSaved + 3.0, tankBefore + 1.0},
        {"the file's value chosen", 0, SaveChoice::Discard, "Write nothing", "Write the file's values",
         drumSaved, tankBefore + 1.0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.tankEdit > 0)
            rig.EditPageWeight(opened, tank, step.tankEdit);
        rig.view.ActivateTab(TabRef{TabKind::Layout, opened});
        rig.dialogs.saveQuestions.clear();
        rig.dialogs.saveChoices = {step.choice};
        rig.controller.SaveMasterFromActiveLayout(message);
        ASSERT_EQ(rig.dialogs.saveQuestions.size(), 1u);
        const SaveChangesQuestion& asked = rig.dialogs.saveQuestions[0];
        EXPECT_TRUE(asked.text.contains(QStringLiteral("\"older layout.xlsx\""))) << asked.text.toStdString();
        EXPECT_TRUE(asked.text.contains(QStringLiteral("has changed since"))
                    || asked.text.contains(QStringLiteral("may have changed since")));
        EXPECT_TRUE(asked.text.contains(fileLine)) << asked.text.toStdString();
        EXPECT_EQ(asked.save, QString::fromUtf8(step.save));
        // The choice asked speaks of the page's own edits only when it has some.
        EXPECT_TRUE(asked.text.endsWith(step.tankEdit > 0
                                            ? QStringLiteral("or the file's values as well?")
                                            : QStringLiteral("Write the file's values to the "
                                                             "masterdata workbook, or nothing?")))
            << asked.text.toStdString();
        EXPECT_EQ(asked.discard, QString::fromUtf8(step.discard));
        // The file's value stands apart from the page's own edits.
        const qsizetype own = asked.text.indexOf(QStringLiteral("Water tank 500 L"));
        EXPECT_TRUE(step.tankEdit > 0 ? own >= 0 && own < asked.text.indexOf(fileLine) : own < 0);
        EXPECT_DOUBLE_EQ(rig.WorkbookWeight(QStringLiteral("Drum 200 L")), step.drumAfter);
        EXPECT_DOUBLE_EQ(rig.WorkbookWeight(QStringLiteral("Water tank 500 L")), step.tankAfter);
        rig.ExpectMemoryIsWorkbook(step.name);
    }
    // Nothing is left to write.
    EXPECT_FALSE(rig.view.toolbar.saveMaster);
}

// Save Master writes two weights and meets the Kayak's size cell it must leave as it stands: the
// user is told which cell was not written and that the others were, without a false "read again";
// the Mold Data grid rewrites exactly the rows written, and the Kayak's edit stays the page's.
TEST(MasterdataSaveRoundTrip, SaveMasterRefreshesOnlyTheRowsWrittenAndNamesTheCellLeftAlone)
{
    WorkbookRig rig(MarkKayakSizeCell);
    rig.ExpectMemoryIsWorkbook("start-up");
    const std::size_t drum = rig.MoldIndex(QStringLiteral("Drum 200 L"));
    const std::size_t bin = rig.MoldIndex(QStringLiteral("Fish bin"));
    const std::size_t kayak = rig.MoldIndex(QStringLiteral("Kayak"));
    const double drumBefore = rig.controller.Masterdata().Data().molds[drum].weightKg;
    const double binBefore = rig.controller.Masterdata().Data().molds[bin].weightKg;
    const MoldRecord kayakBefore = rig.controller.Masterdata().Data().molds[kayak];
    rig.EditPageWeight(1, drum, drumBefore + 2.0);
    rig.EditPageWeight(1, bin, binBefore + 2.0);
    rig.EditPageLength(1, kayak, 100000);

    rig.view.ActivateTab(TabRef{TabKind::Layout, 1});
    std::set<std::int32_t> rewritten;
    rig.view.onControlWritten = [&rewritten](const ControlRef& control) {
        if (control.kind == ControlKind::MasterdataBox)
            rewritten.insert(MasterdataBoxTagOf(control).record);
    };
    const int gridBuilds = rig.view.gridBuilds;
    const std::int32_t revision = rig.controller.Masterdata().Revision();
    rig.dialogs.answers = {DialogAnswer::Yes};
    QString message;
    EXPECT_EQ(rig.controller.SaveMasterFromActiveLayout(message), WriteOutcome::SomeWritten);
    rig.view.onControlWritten = nullptr;

    EXPECT_TRUE(message.contains(QStringLiteral("Kayak")) && message.contains(QStringLiteral("I9")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("The other values were written"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("read again"))) << message.toStdString();
    EXPECT_DOUBLE_EQ(rig.WorkbookWeight(QStringLiteral("Drum 200 L")), drumBefore + 2.0);
    EXPECT_DOUBLE_EQ(rig.WorkbookWeight(QStringLiteral("Fish bin")), binBefore + 2.0);
    rig.ExpectMemoryIsWorkbook("after Save Master");
    EXPECT_TRUE(rig.controller.Masterdata().Data().molds[kayak] == kayakBefore);
    EXPECT_EQ(rig.controller.Masterdata().Revision(), revision + 1);

    EXPECT_EQ(rewritten,
              (std::set<std::int32_t>{static_cast<std::int32_t>(drum), static_cast<std::int32_t>(bin)}));
    EXPECT_EQ(rig.view.gridBuilds, gridBuilds);
    EXPECT_EQ(PageWhatIfFields(rig.Page(1), drum), WhatIfFields{});
    EXPECT_EQ(PageWhatIfFields(rig.Page(1), bin), WhatIfFields{});
    EXPECT_TRUE(PageWhatIfFields(rig.Page(1), kayak).length);
}

// A replay answers the file's-values question through the dialogs as the run it replays did: the
// page's own edits only. The user is asked nothing.
TEST(MasterdataSaveRoundTrip, AReplayWritesThePagesOwnEditsWithoutTheFilesValues)
{
    WorkbookRig rig;
    const std::size_t drum = rig.MoldIndex(QStringLiteral("Drum 200 L"));
    const std::size_t tank = rig.MoldIndex(QStringLiteral("Water tank 500 L"));
    const double drumSaved = rig.controller.Masterdata().Data().molds[drum].weightKg;
    const double tankSaved = rig.controller.Masterdata().Data().molds[tank].weightKg;
    const QString layout = rig.dir.filePath(QStringLiteral("older layout.xlsx"));
    QString message;
    ASSERT_TRUE(rig.controller.SaveLayoutFile(1, layout, QStringLiteral("Older"), message,
                                              BundleRegistration::Register));
    rig.view.ActivateTab(TabRef{TabKind::MoldData});
    rig.EditMasterdataWeight(drum, drumSaved + 3.0);
    rig.dialogs.answers = {DialogAnswer::Yes};
    rig.controller.SaveMasterClick();
    std::int32_t opened = 0;
    ASSERT_TRUE(rig.controller.OpenLayoutFile(layout, opened, message, BundleRegistration::Register));
    rig.EditPageWeight(opened, tank, tankSaved + 1.0);

    rig.controller.ArrangeForTests().state.ReplayMode = true;
    rig.view.ActivateTab(TabRef{TabKind::Layout, opened});
    rig.dialogs.asked.clear();
    EXPECT_EQ(rig.controller.SaveMasterFromActiveLayout(message), WriteOutcome::AllWritten)
        << message.toStdString();
    EXPECT_TRUE(rig.dialogs.saveQuestions.empty());
    EXPECT_TRUE(rig.dialogs.asked.isEmpty());
    EXPECT_DOUBLE_EQ(rig.WorkbookWeight(QStringLiteral("Water tank 500 L")), tankSaved + 1.0);
    EXPECT_DOUBLE_EQ(rig.WorkbookWeight(QStringLiteral("Drum 200 L")), drumSaved + 3.0);
    rig.ExpectMemoryIsWorkbook("after the replayed Save Master");
    EXPECT_EQ(rig.Page(opened).molds[drum].weightKg, drumSaved);  // the file's value stays the page's
}

namespace {

// The cells openpyxl reads differently in two workbooks, as "<sheet>!<cell>=<value in the second>".
QStringList ChangedCells(const QString& before, const QString& after)
{
    const hvtest::ProgramRun run = hvtest::RunPython(QStringLiteral(R"(
import json, sys, openpyxl
a, b = openpyxl.load_workbook(sys.argv[1]), openpyxl.load_workbook(sys.argv[2])
out = []
for name in b.sheetnames:
    x, y = a[name], b[name]
    for row in range(1, max(x.max_row, y.max_row) + 1):
        for col in range(1, max(x.max_column, y.max_column) + 1):
            if x.cell(row, col).value != y.cell(row, col).value:
                out.append("%s!%s=%s" % (name, y.cell(row, col).coordinate, y.cell(row, col).value))
print(json.dumps(out))
)"),
                                                     {before, after});
    EXPECT_TRUE(run.ok()) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out).toVariant().toStringList();
}

QString DuplicateColourAt(const QString& workbook, std::int32_t sheetRow)
{
    SetProductTextOutside(workbook, sheetRow, &ProductColumnMap::Colour, QStringLiteral("#ADB4BE"));
    return workbook;
}

}  // namespace

// Two molds sharing a colour: the import gives the second one a colour of its own and writes it into
// the workbook unasked. That cell, and only that one, is named (sheet, cell, old -> new) in debug.log
// and among the import warnings the toolbar lists, at start-up and when a save reads the workbook
// again.
TEST(MasterdataOwnWrites, TheColourCellsTheImportWritesAreNamed)
{
    if (!hvtest::PythonAvailable())
        GTEST_SKIP() << "no /usr/bin/python3";
    QTemporaryDir original;
    const QString sample = original.filePath(QStringLiteral("sample.xlsx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"), sample));
    const QString prepared = original.filePath(QStringLiteral("prepared.xlsx"));
    WorkbookRig rig([&prepared](const QString& workbook) {
        QFile::copy(DuplicateColourAt(workbook, 3), prepared);  // as the program finds it
    });
    const QString k3 = QStringLiteral(
        "The program wrote masterdata cell Products!K3 on its own: #ADB4BE -> #ADBDB5 (each mold takes a "
        "palette colour of its own)");
    const QString k3Chinese = QStringLiteral(
        "程序自行写入了主数据单元格 Products!K3：#ADB4BE -> #ADBDB5（每个模具使用调色板中各自的颜色）");
    EXPECT_EQ(ChangedCells(prepared, rig.workbook), QStringList{QStringLiteral("Products!K3=#ADBDB5")});
    EXPECT_EQ(rig.controller.Masterdata().Data().cellsWritten, std::vector<QString>{k3Chinese});
    EXPECT_TRUE(rig.session.debugLines.contains(QStringLiteral("Masterdata warning: ") + k3Chinese))
        << rig.session.debugLines.join(u'\n').toStdString();
    EXPECT_TRUE(rig.view.statusDetails.join(u'\n').contains(k3Chinese))
        << rig.view.statusDetails.join(u'\n').toStdString();
    EXPECT_TRUE(rig.view.statusText.contains(QStringLiteral("| 1 warning")))
        << rig.view.statusText.toStdString();

    // English: the same cell in the other language's words.
    WorkbookLayoutStore english;
    english.SetLanguage(UiLanguage::English);
    const QString again = original.filePath(QStringLiteral("again.xlsx"));
    ASSERT_TRUE(QFile::copy(sample, again));
    QFile(again).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DuplicateColourAt(again, 3);
    EXPECT_EQ(english.LoadMasterdata(again).cellsWritten, std::vector<QString>{k3});

    // A colour shared again from outside after start-up: the save's fresh read writes it and names it.
    const QString saved = original.filePath(QStringLiteral("before save.xlsx"));
    DuplicateColourAt(rig.workbook, 5);
    ASSERT_TRUE(QFile::copy(rig.workbook, saved));
    rig.session.debugLines.clear();
    rig.view.ActivateTab(TabRef{TabKind::MoldData});
    rig.EditMasterdataWeight(rig.MoldIndex(QStringLiteral("Drum 200 L")), 37.0);
    rig.dialogs.answers = {DialogAnswer::Yes};
    rig.controller.SaveMasterClick();
    EXPECT_EQ(ChangedCells(saved, rig.workbook),
              (QStringList{QStringLiteral("Products!K5=#BEB6AD"), QStringLiteral("Products!H6=37")}));
    const QString k5 = QStringLiteral(
        "程序自行写入了主数据单元格 Products!K5：#ADB4BE -> #BEB6AD（每个模具使用调色板中各自的颜色）");
    EXPECT_EQ(rig.session.debugLines, QStringList{QStringLiteral("Masterdata warning: ") + k5})
        << rig.session.debugLines.join(u'\n').toStdString();
    EXPECT_TRUE(rig.view.statusDetails.join(u'\n').contains(k5))
        << rig.view.statusDetails.join(u'\n').toStdString();
}

// A save whose value has no column in the workbook (its weight header renamed) adds a column headed
// "重": the question says so before anything is written, for the Mold Data save, the close question
// and Save Master alike; the cells written are the header and the value.
TEST(MasterdataOwnWrites, ASaveThatAddsAColumnSaysSoInItsQuestion)
{
    if (!hvtest::PythonAvailable())
        GTEST_SKIP() << "no /usr/bin/python3";
    const auto renameWeightHeader = [](const QString& workbook) {
        XlsxWorkbook book;
        ASSERT_TRUE(book.Open(workbook));
        XlsxWorksheet& sheet = *book.Sheet(0);
        ASSERT_TRUE(sheet.SetCellText(0, MapProductColumns(sheet).Weight, QStringLiteral("Spare")));
        ASSERT_TRUE(book.Save(workbook));
    };
    const QString named = QStringLiteral("saving adds the column Products!L1 \"重\".");
    enum class Path { MoldDataSave, CloseQuestion, SaveMaster };
    for (const Path path : {Path::MoldDataSave, Path::CloseQuestion, Path::SaveMaster}) {
        SCOPED_TRACE(static_cast<int>(path));
        WorkbookRig rig(renameWeightHeader);
        QTemporaryDir keep;
        const QString before = keep.filePath(QStringLiteral("before.xlsx"));
        ASSERT_TRUE(QFile::copy(rig.workbook, before));
        const std::size_t drum = rig.MoldIndex(QStringLiteral("Drum 200 L"));
        QString question;
        if (path == Path::SaveMaster) {
            rig.EditPageWeight(1, drum, 37.0);
            rig.view.ActivateTab(TabRef{TabKind::Layout, 1});
            rig.dialogs.answers = {DialogAnswer::Yes};
            QString message;
            EXPECT_EQ(rig.controller.SaveMasterFromActiveLayout(message), WriteOutcome::AllWritten)
                << message.toStdString();
            ASSERT_EQ(rig.dialogs.asked.size(), 1);
            question = rig.dialogs.asked.front();
        } else {
            rig.view.ActivateTab(TabRef{TabKind::MoldData});
            rig.EditMasterdataWeight(drum, 37.0);
            if (path == Path::MoldDataSave) {
                rig.dialogs.answers = {DialogAnswer::Yes};
                rig.controller.SaveMasterClick();
                ASSERT_EQ(rig.dialogs.asked.size(), 1);
                question = rig.dialogs.asked.front();
            } else {
                rig.dialogs.saveChoices = {SaveChoice::Save};
                EXPECT_TRUE(rig.controller.Masterdata().HasUnsavedEdits());
                rig.controller.SaveMasterClick();  // asked and declined: nothing written yet
                EXPECT_EQ(ChangedCells(before, rig.workbook), QStringList{});
                ASSERT_EQ(rig.dialogs.asked.size(), 1);
                EXPECT_TRUE(rig.dialogs.asked.front().contains(named));
                EXPECT_TRUE(rig.controller.FormCloseQuery());
                ASSERT_EQ(rig.dialogs.saveQuestions.size(), 1u);
                question = rig.dialogs.saveQuestions.front().text;
            }
        }
        EXPECT_TRUE(question.contains(named)) << question.toStdString();
        EXPECT_EQ(ChangedCells(before, rig.workbook),
                  (QStringList{QStringLiteral("Products!L1=重"), QStringLiteral("Products!L6=37")}));
    }
}

// Edits that need no new column say nothing of columns.
TEST(MasterdataOwnWrites, ASaveIntoExistingColumnsNamesNoColumn)
{
    WorkbookRig rig;
    rig.view.ActivateTab(TabRef{TabKind::MoldData});
    rig.EditMasterdataWeight(rig.MoldIndex(QStringLiteral("Drum 200 L")), 37.0);
    rig.dialogs.answers = {DialogAnswer::Yes};
    rig.controller.SaveMasterClick();
    ASSERT_EQ(rig.dialogs.asked.size(), 1);
    EXPECT_FALSE(rig.dialogs.asked.front().contains(QStringLiteral("adds the column")))
        << rig.dialogs.asked.front().toStdString();
    EXPECT_DOUBLE_EQ(rig.WorkbookWeight(QStringLiteral("Drum 200 L")), 37.0);
}
