// Every place where the program reads a file a user names or places, given a FIFO without a writer,
// a device that never ends (/dev/zero behind the name) or a folder: each refuses at once, under a
// watchdog, so a regression fails the run instead of hanging it.

#include "ReplayRig.h"
#include "SessionTestSupport.h"

#include "../app/TestSupport.h"
#include "../common/Watchdog.h"
#include "drawing/SpiderVisuals.h"
#include "session/SchedulerHandoff.h"
#include "ui/widgets/WorkbookLayoutStore.h"
#include "workbooks/LayoutWorkbookOpen.h"
#include "workbooks/MasterdataLoad.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace hvtest;

namespace {

// What the handoff shows when it was given the path.
QString HandoffStatus(const QString& path)
{
    // The program's layout workbooks behind the controller, so the handoff opens a workbook for real.
    ControllerRig rig;
    WorkbookLayoutStore store;
    rig.workbooks.layer = &store;
    InstallSchedulerHandoff(rig.controller.Hooks());
    rig.Start({QStringLiteral("--scheduler-layout"), path});
    EXPECT_TRUE(rig.view.statusIsFailure);
    EXPECT_EQ(rig.State().SchedulerFailure, rig.view.statusText);
    return rig.view.statusText;
}

enum class Special { Fifo, Device, Folder };

// Puts the special file at the path (its folder is made first).
void Place(const QString& path, Special kind)
{
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray native = QFile::encodeName(path);
    switch (kind) {
    case Special::Fifo: ASSERT_EQ(::mkfifo(native.constData(), 0600), 0); break;
    case Special::Device: ASSERT_EQ(::symlink("/dev/zero", native.constData()), 0); break;
    case Special::Folder: ASSERT_TRUE(QDir().mkpath(path)); break;
    }
}

struct EntryPoint {
    const char* name;
    const char* place;  // where the file goes, below a fresh temporary folder
    std::function<void(const QString& root, const QString& path)> check;
};

}  // namespace

TEST(SpecialFiles, EveryEntryPointRefusesAtOnce)
{
    EnsureGuiApplication();
    const EntryPoint entries[] = {
        {"replay file", "runs/run.jsonl",
         [](const QString&, const QString& path) {
             ReplayRig rig;
             EXPECT_FALSE(rig.ReplayFile(path));
             QString result = Text(rig.bundle + QStringLiteral("/replay_result.json"));
             result.remove(QChar(0xFEFF));
             EXPECT_EQ(ParseObject(result).value(QStringLiteral("message")).toString(),
                       QStringLiteral("Replay file is not a regular file: ") + path);
             EXPECT_EQ(rig.exits, std::vector<int>{1});
         }},
        {"handoff file", "plans/plan.json",
         [](const QString&, const QString& path) {
             EXPECT_EQ(HandoffStatus(path),
                       QStringLiteral("Scheduler layout handoff is not a regular file: ") + path);
         }},
        {"handoff workbook", "plans/given.xlsx",
         [](const QString&, const QString& path) {
             // Refused by the workbook reader, or as a link before that.
             EXPECT_TRUE(HandoffStatus(path).endsWith(path));
         }},
        {"layout workbook", "layouts/plan.xlsx",
         [](const QString&, const QString& path) {
             SavedLayout layout;
             QString error;
             EXPECT_FALSE(OpenLayoutWorkbook(path, MasterData{}, layout, error));
             EXPECT_TRUE(error.contains(QStringLiteral("cannot open file: ") + path)) << error.toStdString();
         }},
        {"masterdata workbook", "data/wepz/masterdata.xlsx",
         [](const QString&, const QString& path) {
             const MasterData data = ImportMasterdataWorkbook(path);
             EXPECT_TRUE(data.molds.empty());
             const QStringList messages(data.messages.begin(), data.messages.end());
             EXPECT_TRUE(messages.contains(QStringLiteral("XLSX：cannot open file: ") + path))
                 << messages.join(u'|').toStdString();
         }},
        {"spider picture", "data/wepz/spider_visuals/spider_rs_3200_straight.png",
         [](const QString& root, const QString&) {
             ResetSpiderVisualCaches();
             ArmModel arm;
             arm.model = QStringLiteral("RS-3200");
             arm.kind = ArmKind::Straight;
             EXPECT_EQ(LoadSpiderVisual(arm, root + QStringLiteral("/data/wepz")), nullptr);
             ResetSpiderVisualCaches();
         }},
        {"settings file", "local/Velmar/Halvorsett/wepz/setting.json",
         [](const QString& root, const QString&) {
             ScopedEnv local("LOCALAPPDATA", (root + QStringLiteral("/local")).toStdString());
             AppProfile profile;
             profile.accountCode = QStringLiteral("wepz");
             AppSettings settings;
             ASSERT_TRUE(LoadSettings(settings, profile));
             EXPECT_EQ(settings.warnings,
                       QStringList{QStringLiteral(
                           "Could not load setting.json: setting.json is not a regular file")});
         }},
        {"bundle source", "plans/source.json",
         [](const QString&, const QString& path) {
             SessionSandbox box;
             SessionLog log(box.Context());
             ASSERT_TRUE(log.StartSession(QStringLiteral("T"), QStringLiteral("Boot"), path,
                                          kBundleKindSchedulerLayout, false));
             EXPECT_EQ(log.State().sourceFile, path);  // nothing copied, the path as it stands
             ASSERT_EQ(log.State().inputs.size(), 1u);
             EXPECT_EQ(log.State().inputs[0].bundlePath, QString());  // the manifest names no copy
             EXPECT_TRUE(log.State().inputs[0].hashError);
             EXPECT_TRUE(QDir(log.GetSessionDir() + u'/' + kInputsFolderName).isEmpty());
             log.EndSession(QString());
         }},
    };
    const std::pair<Special, const char*> kinds[] = {
        {Special::Fifo, "FIFO"}, {Special::Device, "/dev/zero"}, {Special::Folder, "folder"}};
    for (const EntryPoint& entry : entries) {
        for (const auto& [kind, kindName] : kinds) {
            const std::string what = std::string(entry.name) + " given a " + kindName;
            SCOPED_TRACE(what);
            QTemporaryDir dir;
            const QString path = dir.path() + u'/' + QString::fromLatin1(entry.place);
            Place(path, kind);
            Watchdog watchdog(what);
            entry.check(dir.path(), path);
        }
    }
}

// A replay file past the reader's limit (a sparse file, no disk used) is refused by the run and
// recorded in the bundle without a copy.
TEST(SpecialFiles, AReplayFileTooLargeToReadIsRecordedWithoutACopy)
{
    EnsureGuiApplication();
    ReplayRig rig;
    const QString path = rig.Path(QStringLiteral("big.jsonl"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(static_cast<qint64>(kMaxReplayFileBytes) + 1));
    }
    EXPECT_FALSE(rig.ReplayFile(path));
    EXPECT_EQ(
        rig.Result(QStringLiteral("big_replay_result.json")).value(QStringLiteral("message")).toString(),
        QStringLiteral("Unable to read replay file: file is too large"));

    SessionSandbox box;
    SessionLog log(box.Context());
    ASSERT_TRUE(
        log.StartSession(QStringLiteral("T"), QStringLiteral("Replay"), path, kBundleKindReplayLog, false));
    EXPECT_EQ(log.State().sourceFile, path);
    ASSERT_EQ(log.State().inputs.size(), 1u);
    const BundleFileEntry& entry = log.State().inputs[0];
    EXPECT_EQ(entry.sizeBytes, kMaxReplayFileBytes + 1);
    EXPECT_EQ(entry.bundlePath, QString());
    EXPECT_TRUE(QDir(log.GetSessionDir() + u'/' + kInputsFolderName).isEmpty());
    EXPECT_TRUE(Text(log.GetSessionDir() + u'/' + kDebugLogFileName)
                    .contains(QStringLiteral("Not copied into the bundle, larger than a replay file may be: ")
                              + path));
    log.EndSession(QString());
}
