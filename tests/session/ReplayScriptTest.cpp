// Runs the hand-edit script through the replay runner, then checks where the layout, its history
// and the 3D view end up.

#include "ReplayRig.h"
#include "session/ShotNames.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

LayoutResult MovedAcross()
{
    LayoutResult result = TwoSpiderResult();
    PlacedMold box = Copy(3, 500000, 0, 400000, 500000);
    box.rotated = true;
    result.upperPlacements = {box};
    result.lowerPlacements = {Copy(1, 0, 0, 1200000, 900000), Copy(0, 0, 900000, 800000, 600000)};
    return result;
}

TEST(ReplayScript, TheHandEditScriptEndsInItsExpectedState)
{
    // A copy in the rig's folder: the result file is written beside the replay.
    ReplayRig rig;
    const QString script = rig.Path(QStringLiteral("edit_smoke.jsonl"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(HV_SOURCE_DIR "/tests/session/data/edit_smoke.jsonl"), script));
    rig.solver.answer = [](PageSolveKind, const PageSolveInput&) { return MovedAcross(); };
    ASSERT_TRUE(rig.ReplayFile(script)) << rig.State().ReplayFile.toStdString();
    QStringList ops;
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith('{'))
            ops.push_back(
                hvtest::ParseObject(QString::fromUtf8(line)).value(QStringLiteral("op")).toString());
    }

    // Each operation logged itself under the op that replays it.
    EXPECT_EQ(rig.Ops(), ops);
    EXPECT_EQ(rig.session.notes, (QStringList{QStringLiteral("Replay start: ") + script,
                                              QStringLiteral("Replay finished successfully.")}));
    EXPECT_EQ(rig.exits, std::vector<int>{0});
    // Every step of the layout left its render shot.
    for (std::int32_t step = 1; step <= 13; ++step)
        EXPECT_TRUE(
            QFileInfo::exists(rig.bundle + QStringLiteral("/shots/") + RenderShotName(step, ops[step - 1])))
            << step;
    // The edits and the button-state probes after them share memorised answers: no input is
    // solved twice.
    const auto calls = rig.solver.Calls();
    for (std::size_t i = 0; i < calls.size(); ++i)
        for (std::size_t j = i + 1; j < calls.size(); ++j)
            EXPECT_FALSE(calls[i].input == calls[j].input) << i << " " << j;

    const LayoutPage& page = rig.P();
    ASSERT_EQ(page.editHistory.size(), 4u);  // solve, turn, move across, drag
    EXPECT_EQ(page.editHistoryIndex, 1);
    EXPECT_EQ(page.result.upperPlacements.size(), 2u);
    EXPECT_TRUE(page.result.upperPlacements[1].rotated);
    EXPECT_EQ(page.result.upperPlacements[0].x, -500000);
    EXPECT_EQ(page.editHistory[3].lowerPlacements[1].y, 800000);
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
