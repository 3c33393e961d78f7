// Saves over a file another program changed since this program read it: the window asks first and
// writes nothing unless told to, a replay (nobody to ask) refuses and names the file, and a file
// nobody else touched is saved without a question.

#include "tests/ui/support/UiTestDoubles.h"
#include "ui/core/MasterdataEdits.h"
#include "ui/core/MasterdataViews.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString OverwriteQuestion(const QString& path)
{
    return path
           + QStringLiteral(
               " was changed by another program since this program read it.\n\nOverwrite the other "
               "program's changes?");
}

QString Refused(const QString& path)
{
    return path
           + QStringLiteral(
               " was changed by another program since this program read it; it was not "
               "overwritten.");
}

}  // namespace

TEST(ChangedFiles, LayoutSaveAsksBeforeWritingOverAnotherProgramsChanges)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("night.xlsx"));
    WriteBytes(path, "the layout as this program read it");
    ControllerRig rig;
    rig.Start();
    rig.dialogs.fileAnswers = {path};
    rig.controller.OpenButtonClick();
    const std::int32_t layoutId = rig.controller.ActiveLayoutId();
    ASSERT_EQ(rig.Page(layoutId).filePath, path);
    rig.dialogs.messages.clear();  // the open's notice
    // The questions about the file, beside the Save command's own for the name.
    const auto questions = [&rig] { return rig.dialogs.asked.filter(QStringLiteral("another program")); };
    const auto save = [&](std::deque<DialogAnswer> answers) {
        rig.dialogs.asked.clear();
        rig.dialogs.answers = std::move(answers);
        rig.dialogs.textAnswers = {QStringLiteral("Night")};
        rig.dialogs.fileAnswers = {path};
        rig.controller.SaveButtonClick();
    };

    save({});  // nobody else wrote it: no question
    EXPECT_TRUE(questions().isEmpty());
    EXPECT_EQ(rig.workbooks.saves.size(), 1u);

    WriteBytes(path, "another program's layout");
    for (const DialogAnswer answer : {DialogAnswer::No, DialogAnswer::Closed}) {
        save({answer});
        EXPECT_EQ(questions(), QStringList{OverwriteQuestion(path)});
        EXPECT_EQ(rig.workbooks.saves.size(), 1u);
        EXPECT_TRUE(rig.dialogs.messages.isEmpty());
    }
    save({DialogAnswer::Yes});
    EXPECT_EQ(rig.workbooks.saves.size(), 2u);
    save({});  // the file is this program's own again
    EXPECT_TRUE(questions().isEmpty());
    EXPECT_EQ(rig.workbooks.saves.size(), 3u);

    // A replay's or a handoff's save has nobody to ask: it fails naming the file, the page unsaved.
    WriteBytes(path, "another program's later layout");
    QString message;
    EXPECT_FALSE(rig.controller.SaveLayoutFile(layoutId, path, QStringLiteral("Night"), message,
                                               BundleRegistration::Register));
    EXPECT_EQ(message, Refused(path));
    rig.State().ReplayMode = true;
    save({DialogAnswer::Yes});  // the replay answers the question itself: No
    EXPECT_EQ(rig.workbooks.saves.size(), 3u);
    EXPECT_EQ(Bytes(path), QByteArray("another program's later layout"));
}

TEST(ChangedFiles, MasterdataSavesAskBeforeWritingOverAnotherProgramsChanges)
{
    QTemporaryDir dir;
    ControllerRig rig;
    rig.masterdata.workbookPath = dir.filePath(QStringLiteral("masterdata.xlsx"));
    rig.profile.masterdataPath = rig.masterdata.workbookPath;
    WriteBytes(rig.masterdata.workbookPath, "the masterdata as this program read it");
    rig.Start();
    const ControlRef weight =
        MasterdataBoxRef(ControlKind::MasterdataBox,
                         {MasterdataMode::Molds, 0, static_cast<std::int32_t>(MasterdataField::MoldWeight)});
    ASSERT_TRUE(rig.view.boxes.count(weight));
    rig.view.boxes[weight].text = QStringLiteral("61,26");
    rig.controller.MasterdataGridEditChange(weight);
    ASSERT_TRUE(rig.controller.Masterdata().HasUnsavedEdits());

    WriteBytes(rig.masterdata.workbookPath, "another program's masterdata");
    // Yes to the list of changes, No to writing over the other program's.
    rig.dialogs.answers = {DialogAnswer::Yes, DialogAnswer::No};
    rig.controller.SaveMasterClick();
    ASSERT_EQ(rig.dialogs.asked.size(), 2);
    EXPECT_EQ(rig.dialogs.asked[1], OverwriteQuestion(rig.masterdata.workbookPath));
    EXPECT_TRUE(rig.workbooks.productWriteBacks.empty());
    EXPECT_TRUE(rig.controller.Masterdata().HasUnsavedEdits());
    EXPECT_TRUE(rig.dialogs.messages.contains(Refused(rig.masterdata.workbookPath)));

    rig.dialogs.asked.clear();
    rig.dialogs.answers = {DialogAnswer::Yes, DialogAnswer::Yes};
    rig.controller.SaveMasterClick();
    EXPECT_EQ(rig.dialogs.asked.size(), 2);
    EXPECT_EQ(rig.workbooks.productWriteBacks.size(), 1u);
    EXPECT_FALSE(rig.controller.Masterdata().HasUnsavedEdits());
}
