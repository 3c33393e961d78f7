#include "app/AppProfile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

using namespace hvtest;

namespace {

QString Q(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

}  // namespace

TEST(AppProfile, EditionKindsAndCaptions)
{
    StartupSandbox box;
    AppProfile p0;
    ASSERT_TRUE(BuildAppProfile(p0, 0, UiLanguage::English));
    EXPECT_EQ(p0.editionKind, 0);
    EXPECT_EQ(p0.accountCode, QStringLiteral("wepz"));
    EXPECT_EQ(p0.editionCodeUpper, QStringLiteral("WEPZ"));
    EXPECT_EQ(p0.editionNameZh, QStringLiteral("示例客户"));
    EXPECT_EQ(p0.versionLabel, QStringLiteral("V0.5"));
    EXPECT_EQ(p0.windowCaption, QStringLiteral("Halvorsett WEPZ V0.5"));
    EXPECT_TRUE(EditionUsesClearanceDefaults(0));

    AppProfile p2;
    ASSERT_TRUE(BuildAppProfile(p2, 2, UiLanguage::English));
    EXPECT_EQ(p2.versionLabel, QStringLiteral("V0.6.1"));
    EXPECT_EQ(p2.windowCaption, QStringLiteral("Halvorsett WEPZ V0.6.1"));
    EXPECT_FALSE(EditionUsesClearanceDefaults(2));

    AppProfile zh;
    ASSERT_TRUE(BuildAppProfile(zh, 2, UiLanguage::Chinese));
    EXPECT_EQ(zh.language, UiLanguage::Chinese);
    EXPECT_EQ(zh.windowCaption, QStringLiteral("Halvorsett-示例客户版 V0.6.1"));
    ASSERT_TRUE(BuildAppProfile(zh, 0, UiLanguage::Chinese));
    EXPECT_EQ(zh.windowCaption, QStringLiteral("Halvorsett-示例客户版 V0.5"));

    EXPECT_EQ(kBuildEditionKind, HV_EDITION_KIND);
}

TEST(AppProfile, DataFolderSearchNearestWinsFilesAreSkippedFallbackUnderWorkingDir)
{
    StartupSandbox box;  // working directory <root>/plant/line1
    // No data/wepz anywhere: the working directory's own, even though it does not exist.
    AppProfile p;
    ASSERT_TRUE(BuildAppProfile(p, 0, UiLanguage::English));
    EXPECT_EQ(p.dataFolder, Q(box.work / "data" / "wepz"));
    EXPECT_EQ(p.masterdataPath, Q(box.work / "data" / "wepz" / "masterdata.xlsx"));
    EXPECT_FALSE(fs::exists(box.work / "data"));  // nothing is created

    // A folder two levels up is found from below; a data folder without the account is passed over.
    fs::create_directories(box.root / "data" / "wepz");
    fs::create_directories(box.root / "plant" / "data" / "other");
    ASSERT_TRUE(BuildAppProfile(p, 0, UiLanguage::English));
    EXPECT_EQ(p.dataFolder, Q(box.root / "data" / "wepz"));
    EXPECT_EQ(p.masterdataPath, Q(box.root / "data" / "wepz" / "masterdata.xlsx"));

    // data/wepz as a file one level up is skipped; the folder further up still wins.
    Spit(box.root / "plant" / "data" / "wepz", "not a folder");
    ASSERT_TRUE(BuildAppProfile(p, 0, UiLanguage::English));
    EXPECT_EQ(p.dataFolder, Q(box.root / "data" / "wepz"));

    // The nearest one wins.
    fs::create_directories(box.work / "data" / "wepz");
    ASSERT_TRUE(BuildAppProfile(p, 0, UiLanguage::English));
    EXPECT_EQ(p.dataFolder, Q(box.work / "data" / "wepz"));
}

TEST(AppProfile, InaccessibleCandidatesCountAsNotHere)
{
    StartupSandbox box;
    fs::create_directories(box.root / "data" / "wepz");
    // A link loop cannot be resolved by anyone, root included.
    fs::create_directories(box.work / "data");
    fs::create_directory_symlink(box.work / "data" / "wepz", box.work / "data" / "wepz");
    QString folder;
    QString error;
    EXPECT_TRUE(FindAccountDataFolder(Q(box.work), QStringLiteral("wepz"), folder, &error))
        << error.toStdString();
    EXPECT_EQ(folder, Q(box.root / "data" / "wepz"));

    fs::remove(box.work / "data" / "wepz");
    fs::create_directories(box.root / "plant" / "data" / "wepz");
    ::chmod((box.root / "plant" / "data" / "wepz").c_str(), 0);  // unreadable folder
    ::chmod((box.work / "data").c_str(), 0);  // folder we cannot enter
    auto search = [&] {
        QString found;
        QString why;
        return FindAccountDataFolder(Q(box.work), QStringLiteral("wepz"), found, &why)
               && found == Q(box.root / "data" / "wepz");
    };
    bool ok = false;
    if (RunningAsRoot()) {
        // Permission bits do not stop root: search as an ordinary user in a child process.
        for (fs::path p = box.work; p != box.root.parent_path(); p = p.parent_path())
            ::chmod(p.c_str(), 0755);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
            ::_exit(dropped && search() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } else {
        ok = search();
    }
    ::chmod((box.root / "plant" / "data" / "wepz").c_str(), 0700);
    ::chmod((box.work / "data").c_str(), 0700);
    EXPECT_TRUE(ok);
}

TEST(AppProfile, AFailedQueryIsReported)
{
    StartupSandbox box;
    // A name longer than any file system allows cannot be asked about.
    const fs::path longDir = box.work / std::string(300, 'x');
    QString folder;
    QString error;
    EXPECT_FALSE(FindAccountDataFolder(Q(longDir), QStringLiteral("wepz"), folder, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("cannot query "))) << error.toStdString();
    EXPECT_EQ(folder, Q(longDir / "data" / "wepz"));
}
