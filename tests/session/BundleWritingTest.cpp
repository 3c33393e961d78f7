// The bundle's writer thread: writes run in order and none is lost, a step does not wait for its
// picture, the bundle ends up byte for byte as the plain synchronous path writes it, the manifest
// is never seen half written, and a replay's result waits for the bundle.

#include "ReplayRig.h"
#include "SessionTestSupport.h"

#include "model/JsonText.h"
#include "session/BundleWriter.h"

#include <QDirIterator>
#include <QJsonArray>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

using namespace hvtest;

namespace {

using namespace std::chrono_literals;

// Every file of a folder tree by its relative path, with its bytes.
std::map<QString, QByteArray> FolderBytes(const QString& root)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        files[QDir(root).relativeFilePath(path)] = file.readAll();
    }
    return files;
}

// A picture that takes a while to encode, so later writes queue up behind it.
std::function<QByteArray()> SlowPicture(int width, int height)
{
    return [width, height] {
        std::this_thread::sleep_for(10ms);
        return PngBytes(width, height);
    };
}

struct Sandbox {
    SessionSandbox box;
    QString masterdata = box.root + QStringLiteral("/plant/data/wepz/masterdata.xlsx");
    QString plan = box.root + QStringLiteral("/plant/out/plan.xlsx");

    Sandbox()
    {
        EnsureGuiApplication();
        WriteText(masterdata, "PK\x03\x04 masterdata");
        WriteText(plan, "PK\x03\x04 a saved layout");
    }

    SessionContext Context(BundleWriting writing) const
    {
        SessionContext context = box.Context();
        context.writing = writing;
        return context;
    }
    QString Bundles() const { return box.programFolder + QStringLiteral("/tmp"); }
};

// One session of every kind of bundle write: pictures, a copy between steps, debug lines, a
// picture whose file cannot be written and one without bytes.
void RunScriptedSession(SessionLog& log, const Sandbox& s)
{
    ASSERT_TRUE(log.StartSession(QStringLiteral("T"), QStringLiteral("Boot"), s.masterdata,
                                 kBundleKindMasterdata, true));
    log.LogDisplayEnv(DisplayEnvironment{});
    for (int qty = 1; qty <= 5; ++qty)
        log.LogUiOp(QStringLiteral("SetQty"), QStringLiteral(R"({"moldIndex":0,"qty":%1})").arg(qty),
                    QStringLiteral("Set requested mold quantity"), SlowPicture(4 + qty, 3),
                    QStringLiteral(R"({"qty":%1})").arg(qty));
    const QString file = log.RegisterBundleOutput(s.plan, kBundleKindLayoutSave);
    log.LogUiOp(QStringLiteral("SaveLayout"), QStringLiteral("{\"file\":") + QuoteJsonString(file) + u'}',
                QStringLiteral("Save layout workbook"), SlowPicture(6, 6), QString());
    log.LogDebug(QStringLiteral("between the steps"));
    QDir().mkpath(log.GetSessionDir() + QStringLiteral("/shots/0009_UiOp_Blocked.png"));
    log.LogUiOp(QStringLiteral("Blocked"), QString(), QStringLiteral("a picture that cannot be saved"),
                SlowPicture(2, 2), QString());
    log.LogUiOp(
        QStringLiteral("NoBytes"), QString(), QStringLiteral("no picture"), [] { return QByteArray(); },
        QString());
    log.RegisterBundleInput(s.plan, kBundleKindLayoutOpen);
    log.EndSession(QStringLiteral(R"({"layoutCount":1})"));
}

}  // namespace

TEST(BundleWriter, WritesRunInOrderAndNoneIsLost)
{
    for (const BundleWriting writing : {BundleWriting::Worker, BundleWriting::Inline}) {
        std::vector<int> done;
        std::vector<std::thread::id> threads;
        {
            BundleWriter writer(writing);
            // More than the queue holds: the caller waits for room, nothing is dropped.
            const int count = static_cast<int>(BundleWriter::kMaxQueued) * 3;
            for (int i = 0; i < count; ++i)
                writer.Post([&done, &threads, i] {
                    if (i == 5)
                        throw std::runtime_error("a write that fails");
                    done.push_back(i);
                    threads.push_back(std::this_thread::get_id());
                });
            writer.Flush();
            ASSERT_EQ(done.size(), std::size_t(count - 1));
            for (std::size_t i = 1; i < done.size(); ++i)
                EXPECT_LT(done[i - 1], done[i]);
            for (const std::thread::id thread : threads)
                EXPECT_EQ(thread == std::this_thread::get_id(), writing == BundleWriting::Inline);

            // Still queued when the writer goes: it runs first.
            writer.Post([] { std::this_thread::sleep_for(20ms); });
            writer.Post([&done] { done.push_back(-1); });
        }
        EXPECT_EQ(done.back(), -1);
    }
}

// The step's record is on disk when the call returns; its picture is encoded by the writer, and
// still written when the log goes away without ending its session.
TEST(BundleWriting, AStepDoesNotWaitForItsPicture)
{
    Sandbox s;
    const std::thread::id window = std::this_thread::get_id();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> encodedOnWindowThread = false;
    QString bundle;
    {
        SessionLog log(s.Context(BundleWriting::Worker));
        ASSERT_TRUE(log.StartSession(QStringLiteral("T"), QStringLiteral("Boot"), QString(),
                                     kBundleKindMasterdata, true));
        bundle = log.GetSessionDir();
        log.LogUiOp(
            QStringLiteral("SetQty"), QString(), QStringLiteral("Set requested mold quantity"),
            [&] {
                // A synchronous encoder would wait here for the call that has to return first.
                released.wait_for(5s);
                encodedOnWindowThread = std::this_thread::get_id() == window;
                return PngBytes(4, 4);
            },
            QString());
        EXPECT_TRUE(LogLines(bundle + u'/' + kReplayLogFileName)
                        .last()
                        .contains(QStringLiteral("\"op\":\"SetQty\"")));
        EXPECT_FALSE(QFileInfo::exists(bundle + QStringLiteral("/shots/0002_UiOp_SetQty.png")));
        release.set_value();
        log.Flush();
        EXPECT_FALSE(encodedOnWindowThread);
        EXPECT_EQ(ReadFile(bundle + QStringLiteral("/shots/0002_UiOp_SetQty.png")),
                  PngBytes(4, 4).toStdString());
        EXPECT_EQ(
            ParseObject(Text(bundle + u'/' + kManifestFileName)).value(QStringLiteral("stepCount")).toInt(),
            2);

        log.LogUiOp(QStringLiteral("Undo"), QString(), QStringLiteral("Undo"), SlowPicture(3, 3), QString());
    }
    EXPECT_EQ(ReadFile(bundle + QStringLiteral("/shots/0003_UiOp_Undo.png")), PngBytes(3, 3).toStdString());
    EXPECT_EQ(ParseObject(Text(bundle + u'/' + kManifestFileName)).value(QStringLiteral("stepCount")).toInt(),
              3);
}

// The writer thread changes when the bundle is written, never what: every file of the bundle is
// the same, byte for byte, as the synchronous path writes it.
TEST(BundleWriting, TheBundleEqualsTheSynchronousOne)
{
    Sandbox s;
    std::map<BundleWriting, std::map<QString, QByteArray>> bundles;
    for (const BundleWriting writing : {BundleWriting::Inline, BundleWriting::Worker}) {
        QDir(s.Bundles()).removeRecursively();  // the same folder name for both runs
        SessionLog log(s.Context(writing));
        RunScriptedSession(log, s);
        bundles[writing] = FolderBytes(log.GetSessionDir());
    }
    const std::map<QString, QByteArray>& synchronous = bundles[BundleWriting::Inline];
    QStringList names;
    for (const auto& [name, bytes] : synchronous)
        names << name;
    EXPECT_EQ(names, (QStringList{"debug.log", "inputs/masterdata.xlsx", "inputs/plan.xlsx", "manifest.json",
                                  "outputs/plan.xlsx", "replay_log.txt", "session.lock", "setting.json",
                                  "shots/0003_UiOp_SetQty.png", "shots/0004_UiOp_SetQty.png",
                                  "shots/0005_UiOp_SetQty.png", "shots/0006_UiOp_SetQty.png",
                                  "shots/0007_UiOp_SetQty.png", "shots/0008_UiOp_SaveLayout.png"}));
    EXPECT_EQ(
        LogLines(s.Bundles() + QStringLiteral("/20250309_140507_042_日志/debug.log")),
        (QStringList{"2025-03-09_14:05:07: between the steps", "2025-03-09_14:05:07: Capture shot failed."}));
    for (const auto& [name, bytes] : bundles[BundleWriting::Worker])
        EXPECT_EQ(bytes, synchronous.count(name) ? synchronous.at(name) : QByteArray("(missing)"))
            << name.toStdString();
    EXPECT_EQ(bundles[BundleWriting::Worker].size(), synchronous.size());
    const QJsonObject manifest = ParseObject(QString::fromUtf8(synchronous.at("manifest.json").mid(3)));
    EXPECT_EQ(manifest.value(QStringLiteral("stepCount")).toInt(), 11);
    EXPECT_EQ(manifest.value(QStringLiteral("outputs")).toArray().size(), 1);
    EXPECT_EQ(manifest.value(QStringLiteral("inputs")).toArray().size(), 2);
}

// A reader looking at manifest.json while steps are logged finds a whole file every time, with
// a step count that never goes back.
TEST(BundleWriting, TheManifestIsNeverSeenHalfWritten)
{
    Sandbox s;
    SessionLog log(s.Context(BundleWriting::Worker));
    ASSERT_TRUE(log.StartSession(QStringLiteral("T"), QStringLiteral("Boot"), s.masterdata,
                                 kBundleKindMasterdata, true));
    const std::string manifest =
        QFile::encodeName(log.GetSessionDir() + u'/' + kManifestFileName).toStdString();
    std::atomic<bool> stop = false;
    int reads = 0;
    int broken = 0;
    int backwards = 0;
    std::thread reader([&] {
        int last = 0;
        while (!stop) {
            std::ifstream in(manifest, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            const QByteArray text = QByteArray::fromStdString(bytes.str());
            if (text.isEmpty())
                continue;
            ++reads;
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(text.mid(3), &error);
            if (!text.startsWith("\xEF\xBB\xBF") || !text.endsWith("}\n")
                || error.error != QJsonParseError::NoError) {
                ++broken;
                continue;
            }
            const int steps = doc.object().value(QStringLiteral("stepCount")).toInt();
            backwards += steps < last ? 1 : 0;
            last = steps;
        }
    });
    for (int step = 0; step < 60; ++step) {
        log.LogUiOp(
            QStringLiteral("SetQty"), QString(), QStringLiteral("Set requested mold quantity"),
            [] { return PngBytes(64, 48); }, QString());
        if (step == 30)
            log.RegisterBundleOutput(s.plan, kBundleKindLayoutSave);
    }
    log.EndSession(QString());
    stop = true;
    reader.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(ParseObject(Text(QString::fromStdString(manifest))).value(QStringLiteral("stepCount")).toInt(),
              62);
    EXPECT_EQ(QDir(log.GetSessionDir()).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList());
}

// Whoever reads a replay's result finds the bundle complete: the session is flushed first, after
// a success and after a failure alike.
TEST(BundleWriting, AReplayWaitsForTheBundleBeforeItsResult)
{
    const QByteArray replays[] = {
        R"({"stepId":1,"type":"UiOp","op":"UndoEdit","args":{"layoutId":1}})",
        R"({"stepId":2,"type":"UiOp","op":"NoSuchOp","args":{}})",
    };
    for (const QByteArray& lines : replays) {
        ReplayRig rig;
        const QString results[] = {rig.bundle + QStringLiteral("/replay_result.json"),
                                   rig.Path(QStringLiteral("run_replay_result.json"))};
        bool resultBeforeFlush = false;
        rig.session.onFlush = [&] {
            for (const QString& result : results)
                resultBeforeFlush = resultBeforeFlush || QFileInfo::exists(result);
        };
        rig.Replay(lines);
        EXPECT_GE(rig.session.flushes, 1) << lines.toStdString();
        EXPECT_FALSE(resultBeforeFlush) << lines.toStdString();
        for (const QString& result : results)
            EXPECT_TRUE(QFileInfo::exists(result)) << result.toStdString();
    }
}
