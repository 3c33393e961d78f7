#pragma once
// A started controller with the hand-made layout of EditRig, driven by the replay runner: the
// replay file and the bundle folder live in a private temporary folder, the delay's sleep advances
// the fake clock, and an exit of the program is recorded instead of happening.

#include "SessionTestSupport.h"
#include "session/Replay.h"
#include "tests/ui/core/EditRig.h"

#include <QJsonDocument>
#include <QTemporaryDir>

struct ReplayRig : EditRig {
    QTemporaryDir dir;
    QString bundle = dir.path() + QStringLiteral("/bundle");
    ReplayEnvironment env;
    std::vector<int> exits;
    int pumps = 0;
    std::uint64_t slept = 0;

    ReplayRig()
    {
        hvtest::EnsureGuiApplication();
        QDir().mkpath(bundle);
        env.sessionDir = bundle;
        env.buildInfoJson = [] { return QStringLiteral("{\"accountId\":\"wepz\"}"); };
        env.processEvents = [this] { ++pumps; };
        env.sleep = [this](std::int32_t ms) {
            slept += static_cast<std::uint64_t>(ms);
            clock.now += static_cast<std::uint64_t>(ms);
        };
        env.exitProgram = [this](int code) { exits.push_back(code); };
    }

    QString Path(const QString& name) const { return dir.path() + u'/' + name; }

    // Writes the lines as run.jsonl and replays them with the exit option.
    bool Replay(const QByteArray& lines, const QString& name = QStringLiteral("run.jsonl"))
    {
        hvtest::WriteText(Path(name), lines);
        return ReplayFile(Path(name));
    }

    bool ReplayFile(const QString& path)
    {
        MainFormState& state = State();
        state.ReplayMode = true;
        state.ReplayExit = true;
        state.ReplayFile = path;
        state.ReplayFolder = QFileInfo(path).absolutePath();
        return RunReplay(controller, env);
    }

    // The result copy beside the replay file.
    QJsonObject Result(const QString& name = QStringLiteral("run_replay_result.json")) const
    {
        QFile file(Path(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << name.toStdString();
        return hvtest::ParseObject(QString::fromUtf8(bytes.mid(3)));
    }
};
