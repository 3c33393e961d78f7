// Runs the hand-edit script in the replay file format through the controller methods a replay
// calls for each operation, then checks where the layout, its history and the 3D view end up.

#include "tests/ui/core/EditRig.h"
#include "model/PlacementRules.h"
#include "ui/core/JsonText.h"
#include "ui/core/PaneEdit.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The numbers serve as the page's active pane and as the argument of PanePlacements, and MoveRect
// takes 0 to mean the upper spider.
std::int32_t PaneNumber(const QString& name)
{
    if (name == QStringLiteral("upper2d"))
        return 0;
    if (name == QStringLiteral("lower2d"))
        return 1;
    return -1;
}

// Reads a recorded copy. The script holds millimetres and the model thousandths of them, so -500
// becomes -500000. A missing object or field gives zeros and mold index -1. The round flag is not
// part of the record and keeps its default.
PlacedMold ReadRect(const QJsonObject& args, const char* key)
{
    const QJsonObject o = args.value(QLatin1String(key)).toObject();
    // Rounds instead of truncating, since a decimal fraction times 1000 may land just below the
    // whole number it means.
    const auto um = [&o](const char* k) {
        return std::llround(o.value(QLatin1String(k)).toDouble() * 1000.0);
    };
    PlacedMold copy;
    copy.moldIndex = o.value(QStringLiteral("moldIndex")).toInt(-1);
    copy.x = um("xMm");
    copy.y = um("yMm");
    copy.width = um("wMm");
    copy.depth = um("hMm");
    copy.rotated = o.value(QStringLiteral("rot90")).toBool(false);
    return copy;
}

// Turns one script step into the controller calls for it. Failures come back as text rather than
// as assertions, so the test can stop and name the step. It keeps a reference to the rig, which
// must outlive it.
class ScriptRunner {
public:
    explicit ScriptRunner(EditRig& rig) : rig_(rig) {}

    // Empty when the step ran; else why it failed.
    QString Run(const QJsonObject& step)
    {
        const QString op = step.value(QStringLiteral("op")).toString();
        const QJsonObject args = step.value(QStringLiteral("args")).toObject();
        const std::int32_t id = args.value(QStringLiteral("layoutId")).toInt(-1);
        MainController& c = rig_.controller;
        LayoutPage* page = c.FindPage(id);
        if (!page)
            return QStringLiteral("no layout ") + QString::number(id);
        const ControlRef button{ControlKind::PageButton, id, 0, 0};
        if (op == QStringLiteral("UndoEdit"))
            c.UndoButtonClick(button);
        else if (op == QStringLiteral("RedoEdit"))
            c.RedoButtonClick(button);
        else if (op == QStringLiteral("Play3dSim"))
            c.PlaySimClick(button);
        else if (op == QStringLiteral("Pause3dSim"))
            c.PauseSimClick(button);
        else if (op == QStringLiteral("Step3dSim"))
            c.StepSimClick(button);
        else if (op == QStringLiteral("Reset3dView"))
            c.Reset3dViewClick(button);
        else if (op == QStringLiteral("Set3dView"))
            SetView(*page, args);
        else if (op == QStringLiteral("RotateRect")) {
            // The script names a copy by its place and not by an index, so the copy has to be
            // found and selected before the command, which acts on the selection.
            if (!Select(*page, PaneNumber(args.value(QStringLiteral("view")).toString()),
                        ReadRect(args, "fromRect")))
                return QStringLiteral("no copy to turn");
            c.RotateSelectedRect(id);
        } else if (op == QStringLiteral("MoveRectToLower") || op == QStringLiteral("MoveRectToUpper")) {
            if (!Select(*page, PaneNumber(args.value(QStringLiteral("sourceView")).toString()),
                        ReadRect(args, "fromRect")))
                return QStringLiteral("no copy to move");
            // The last argument is the target spider, 1 for lower and 0 for upper, while the
            // selection above was made in the source view.
            c.MoveRectToOtherSpider(id, op == QStringLiteral("MoveRectToLower") ? 1 : 0);
        } else if (op == QStringLiteral("MoveRect"))
            return MoveRect(*page, args);
        else
            return QStringLiteral("unsupported op ") + op;
        return {};
    }

private:
    // Sets by hand the pane and the selected index that the edit commands read. The nearest copy
    // of the mold is taken, so small rounding differences in the record do no harm. An old blocked
    // reason is cleared so that it cannot be mistaken for the outcome of this step.
    bool Select(LayoutPage& page, std::int32_t pane, const PlacedMold& rect)
    {
        const std::vector<PlacedMold>* copies = PanePlacements(page.result, pane);
        if (!copies)
            return false;
        page.activeViewPane = pane;
        page.selectedRectIndex = FindNearestPlacement(*copies, rect.moldIndex, rect);
        page.blockedReason.clear();
        return page.selectedRectIndex >= 0;
    }

    void SetView(LayoutPage& page, const QJsonObject& args)
    {
        const auto write = [this, &page](ControlKind kind, double value) {
            NumberBoxModel box;
            box.value = value;
            rig_.view.WriteNumberBox(ControlRef{kind, page.layoutId, 0, 0}, box);
        };
        {
            // Both boxes are filled while the handlers are quiet, and the flag ends with this
            // block. The single change event below then reads both angles together and logs one
            // step instead of two. An angle missing from the script keeps the page's present
            // value.
            ScopedFlag quiet(rig_.State().SuppressHandlers);
            write(ControlKind::ViewAngleHBox, args.value(QStringLiteral("angleH")).toDouble(page.viewAngleH));
            write(ControlKind::ViewAngleVBox, args.value(QStringLiteral("angleV")).toDouble(page.viewAngleV));
        }
        rig_.controller.View3dEditChange(ControlRef{ControlKind::ViewAngleHBox, page.layoutId, 0, 0});
    }

    // The drag of a recorded step: the copy goes straight to its recorded place when the rules
    // still allow it there.
    QString MoveRect(LayoutPage& page, const QJsonObject& args)
    {
        const std::int32_t pane = PaneNumber(args.value(QStringLiteral("view")).toString());
        const PlacedMold from = ReadRect(args, "fromRect");
        PlacedMold to = ReadRect(args, "toRect");
        if (!Select(page, pane, from))
            return QStringLiteral("no copy to drag");
        // Select has just found a copy in this pane, so the pointer and the index are both valid
        // here.
        std::vector<PlacedMold>& copies = *MutablePanePlacements(page.result, pane);
        PlacedMold& selected = copies[static_cast<std::size_t>(page.selectedRectIndex)];
        // The record does not say whether the mold is round, so this comes from the copy being
        // moved, before the rules judge the target.
        to.round = selected.round;
        if (!IsPlacementAllowed(page.result, page.molds, *SelectedArm(page), pane == 0,
                                page.selectedRectIndex, to, PageEvaluationClearance(page)))
            return QStringLiteral("target no longer feasible");
        // The order matters: the copy is placed and the page measured again before the history
        // entry is pushed, so the entry is taken from a page whose measures fit the new place.
        selected = to;
        RemeasurePage(page);
        rig_.controller.StopSimulation(page, false);
        rig_.controller.PushEditHistory(page);
        // The three texts are filled in by one arg call, so a percent sign inside one of them
        // cannot be taken for a place marker.
        rig_.controller.LogLayoutEvent(
            page, QStringLiteral("MoveRect"),
            QStringLiteral("{\"layoutId\":%1,\"view\":%2,\"fromRect\":%3,\"toRect\":%4}")
                .arg(page.layoutId)
                .arg(QuoteJsonString(PaneViewName(pane)), BuildRectJson(from), BuildRectJson(to)),
            QStringLiteral("Drag mold in 2D view"), true);
        return {};
    }

    EditRig& rig_;
};

// The layout after Tank A has gone to the lower spider at (0, 900) mm. The Box stays on the upper
// one, turned: its 500 x 400 has become 400 x 500 and the rotated flag is set.
LayoutResult MovedAcross()
{
    LayoutResult result = TwoSpiderResult();
    PlacedMold box = Copy(3, 500000, 0, 400000, 500000);
    box.rotated = true;
    result.upperPlacements = {box};
    result.lowerPlacements = {Copy(1, 0, 0, 1200000, 900000), Copy(0, 0, 900000, 800000, 600000)};
    return result;
}

TEST(EditScript, TheSmokeScriptEndsInItsExpectedState)
{
    QFile file(QStringLiteral(HV_SOURCE_DIR "/tests/ui/core/data/edit_smoke.jsonl"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EditRig rig;
    // Every solve gets this same answer, so the positions checked at the end follow from the
    // script and not from a real solver.
    rig.solver.answer = [](PageSolveKind, const PageSolveInput&) { return MovedAcross(); };
    ScriptRunner runner(rig);
    QStringList ops;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        // Blank lines and lines starting with # carry no step.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        ASSERT_TRUE(doc.isObject()) << error.errorString().toStdString();
        const QJsonObject step = doc.object();
        // The op is noted before it runs, which gives the script's own order to compare with the
        // session log.
        ops.push_back(step.value(QStringLiteral("op")).toString());
        const QString failure = runner.Run(step);
        ASSERT_TRUE(failure.isEmpty())
            << "step " << step.value(QStringLiteral("stepId")).toInt() << ": " << failure.toStdString();
    }

    // Each operation logged itself under the op that replays it.
    EXPECT_EQ(rig.Ops(), ops);
    EXPECT_TRUE(rig.session.notes.isEmpty());
    // Every solve has an input of its own: probes and edits share the memorised answers.
    const std::vector<ScriptedPageSolver::Call> calls = rig.solver.Calls();
    // Compares each pair of calls once.
    for (std::size_t i = 0; i < calls.size(); ++i)
        for (std::size_t j = i + 1; j < calls.size(); ++j)
            EXPECT_FALSE(calls[i].input == calls[j].input) << i << " " << j;

    const LayoutPage& page = rig.P();
    ASSERT_EQ(page.editHistory.size(), 4u);  // solve, turn, move across, drag
    // The history runs from 0 to 3 and the script ends at 1, the state after the turn: both copies
    // are on the upper spider and the second is rotated. The undone entries stay for a redo, so
    // entry 3 still holds the drag that took Tank A from 900 to 800 mm.
    EXPECT_EQ(page.editHistoryIndex, 1);
    EXPECT_EQ(page.result.upperPlacements.size(), 2u);
    EXPECT_TRUE(page.result.upperPlacements[1].rotated);
    EXPECT_EQ(page.result.upperPlacements[0].x, -500000);
    EXPECT_EQ(page.editHistory[3].lowerPlacements[1].y, 800000);
    // The page is back at the default view, although step 7 of the log had set 100 and 10 degrees.
    EXPECT_EQ(page.viewAngleH, 45.0f);
    EXPECT_EQ(page.viewAngleV, 25.0f);
    EXPECT_EQ(page.viewZoom, 1.0f);
    EXPECT_FALSE(page.simPlaying);
    EXPECT_NEAR(page.simMajorDeg, 2.0f, 1e-4);
    EXPECT_NEAR(page.simMinorDeg, 0.5f, 1e-4);
    EXPECT_FALSE(rig.view.timerActive);
    EXPECT_TRUE(rig.session.steps[7].argsJson.contains(QStringLiteral("\"angleH\":100.0,\"angleV\":10.0")));
}

}  // namespace
