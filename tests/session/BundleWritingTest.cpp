// The bundle's writer thread: writes run in order and none is lost, a step does not wait for its
// picture, the bundle ends up byte for byte as the plain synchronous path writes it, the manifest
// is never seen half written, and a replay's result waits for the bundle.

#include "ReplayRig.h"
#include "SessionTestSupport.h"

#include "model/JsonText.h"
#include "session/BundleWriter.h"
#include "session/Sha256.h"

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

// A termination signal leaves out the pictures still waiting to be encoded, and those posted after
// it; every other write still runs in order and the writer names what it left out. Without the
// signal nothing is left out.
TEST(BundleWriter, ASignalLeavesOutThePicturesNotYetEncoded)
{
    for (const BundleWriting writing : {BundleWriting::Worker, BundleWriting::Inline}) {
        for (const bool signal : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "inline " << (writing == BundleWriting::Inline) << ", signal " << signal);
            std::atomic<bool> signalled = false;
            std::promise<void> started;
            std::promise<void> release;
            std::shared_future<void> released = release.get_future().share();
            std::vector<std::string> done;
            BundleWriter writer(writing, [&signalled] { return signalled.load(); });
            if (writing == BundleWriting::Worker) {
                // The first picture is being encoded when the signal comes: it is finished.
                writer.PostPicture("a.png", [&] {
                    started.set_value();
                    released.wait_for(5s);
                    done.push_back("a.png");
                });
                started.get_future().wait();
                for (const char* name : {"b.png", "copy", "c.png", "manifest"})
                    if (name[1] == '.')
                        writer.PostPicture(name, [&done, name] { done.push_back(name); });
                    else
                        writer.Post([&done, name] { done.push_back(name); });
            }
            signalled = signal;
            release.set_value();
            writer.PostPicture("d.png", [&done] { done.push_back("d.png"); });
            writer.Post([&done] { done.push_back("debug line"); });
            writer.Flush();
            EXPECT_EQ(writer.EndedBySignal(), signal);
            const std::vector<std::string> all =
                writing == BundleWriting::Worker
                    ? std::vector<std::string>{"a.png",    "b.png", "copy",      "c.png",
                                               "manifest", "d.png", "debug line"}
                    : std::vector<std::string>{"d.png", "debug line"};
            std::vector<std::string> kept;
            std::vector<std::string> leftOut;
            for (const std::string& name : all)
                (signal && name != "a.png" && name.find('.') != std::string::npos ? leftOut : kept)
                    .push_back(name);
            EXPECT_EQ(done, kept);
            EXPECT_EQ(writer.LeftOutPictures(), leftOut);
        }
    }
}

// A run ended by a signal ends its bundle without encoding the pictures still queued: debug.log
// names them in one line, the copies, their digests, the debug lines and the last manifest are
// written, and the manifest names only files that exist. The normal end writes every picture.
TEST(BundleWriting, ASignalEndsTheBundleWithoutThePicturesStillQueued)
{
    for (const bool signal : {true, false}) {
        SCOPED_TRACE(signal ? "signal" : "normal end");
        Sandbox s;
        QDir(s.Bundles()).removeRecursively();
        std::atomic<bool> signalled = false;
        std::atomic<int> encoded = 0;
        std::promise<void> started;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        SessionContext context = s.Context(BundleWriting::Worker);
        context.signalled = [&signalled] { return signalled.load(); };
        SessionLog log(context);
        ASSERT_TRUE(log.StartSession(QStringLiteral("T"), QStringLiteral("Boot"), s.masterdata,
                                     kBundleKindMasterdata, true));
        const QString bundle = log.GetSessionDir();
        const QString saved = log.RegisterBundleOutput(s.plan, kBundleKindLayoutSave);
        log.LogUiOp(
            QStringLiteral("SaveLayout"), QString(), QStringLiteral("Save layout workbook"),
            [&] {
                started.set_value();
                released.wait_for(5s);
                ++encoded;
                return PngBytes(4, 4);
            },
            QString());
        started.get_future().wait();
        for (int qty = 1; qty <= 4; ++qty) {
            log.LogUiOp(
                QStringLiteral("SetQty"), QString(), QStringLiteral("Set requested mold quantity"),
                [&encoded] {
                    ++encoded;
                    return PngBytes(3, 3);
                },
                QString());
            log.LogDebug(QStringLiteral("line %1").arg(qty));
        }
        signalled = signal;
        release.set_value();
        log.LogDebug(QStringLiteral("Termination signal: the run ends; nothing was unsaved."));
        log.EndSession(QString());

        QStringList shots = QDir(bundle + QStringLiteral("/shots")).entryList(QDir::Files, QDir::Name);
        const QStringList all = {"0002_UiOp_SaveLayout.png", "0003_UiOp_SetQty.png", "0004_UiOp_SetQty.png",
                                 "0005_UiOp_SetQty.png", "0006_UiOp_SetQty.png"};
        EXPECT_EQ(shots, signal ? all.mid(0, 1) : all);
        EXPECT_EQ(encoded.load(), signal ? 1 : 5);
        QStringList debug = {"line 1", "line 2", "line 3", "line 4",
                             "Termination signal: the run ends; nothing was unsaved."};
        if (signal)
            debug << "The run was ended by a termination signal: 4 step pictures not yet written left out of "
                     "the bundle: shots/0003_UiOp_SetQty.png, shots/0004_UiOp_SetQty.png, "
                     "shots/0005_UiOp_SetQty.png, shots/0006_UiOp_SetQty.png";
        for (QString& line : debug)
            line.prepend(QStringLiteral("2025-03-09_14:05:07: "));
        EXPECT_EQ(LogLines(bundle + QStringLiteral("/debug.log")), debug);

        const QJsonObject manifest = ParseObject(Text(bundle + u'/' + kManifestFileName));
        EXPECT_EQ(manifest.value(QStringLiteral("sessionStatus")).toString(), QStringLiteral("ended"));
        EXPECT_EQ(manifest.value(QStringLiteral("stepCount")).toInt(), 7);
        const QJsonObject paths = manifest.value(QStringLiteral("paths")).toObject();
        for (const QString& key : paths.keys())
            EXPECT_TRUE(QFileInfo::exists(bundle + u'/' + paths.value(key).toString())) << key.toStdString();
        for (const char* side : {"inputs", "outputs"}) {
            const QJsonArray entries = manifest.value(QLatin1String(side)).toArray();
            ASSERT_EQ(entries.size(), 1) << side;
            const QJsonObject entry = entries.first().toObject();
            const QString copy = bundle + u'/' + entry.value(QStringLiteral("bundlePath")).toString();
            EXPECT_TRUE(QFileInfo::exists(copy)) << side;
            EXPECT_EQ(entry.value(QStringLiteral("sha256")).toString(), Sha256FileHex(copy)) << side;
        }
        EXPECT_EQ(saved, QStringLiteral("outputs/plan.xlsx"));
        EXPECT_EQ(QDir(bundle).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList());
    }
}
