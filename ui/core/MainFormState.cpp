/*
 * Turns the process arguments into the replay and scheduler fields of the form's state, and builds
 * the texts shown for the caption, a failed handoff and the masterdata. Parsing resets its fields
 * first, collects the option values in one pass and only then derives the mode flags and absolute
 * paths from them. The masterdata texts are computed afresh from the MasterData passed in; the
 * details list carries the same messages whose count ends the status line.
 */
#include "ui/core/MainFormState.h"

#include "model/Text.h"
#include "ui/core/ToolbarTexts.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <limits>
#include <set>

namespace {

// A whole decimal number (optional sign) or the default 0.
std::int32_t TextToIntDefault0(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Empty text and a lone sign end here, so the loop below has at least one character to check.
    if (i == text.size())
        return 0;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c - u'0');
        // Checked after each digit, so value stays near 2^31 and the next multiplication by ten
        // cannot overflow 64 bits. 2147483648 itself must pass, because "-2147483648" is a valid
        // result.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            return 0;
    }
    value = negative ? -value : value;
    // Without a minus, "2147483648" gets through the loop and becomes 0 here.
    if (value > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(value);
}

QString AbsolutePath(const QString& path, const QString& currentDir)
{
    // An absolute path ignores currentDir. The cleaning works on the text alone, so the file need
    // not exist: "../a.json" in "/work/run" gives "/work/a.json".
    return QDir::cleanPath(QDir(currentDir).absoluteFilePath(path));
}

}  // namespace

QString MainFormCaption(const AppProfile& profile)
{
    return profile.windowCaption.isEmpty() ? QStringLiteral("Halvorsett V0.6.1") : profile.windowCaption;
}

void ParseCommandLine(MainFormState& state, const QStringList& arguments, const QString& currentDir)
{
    state.ReplayMode = false;
    state.ReplayExit = false;
    state.SchedulerMode = false;
    state.ReplayDelayMs = 0;
    state.ReplayFile.clear();
    state.ReplayFolder.clear();
    state.SchedulerPath.clear();
    state.SchedulerWorkbookPath.clear();
    state.SchedulerFailure.clear();

    const QString replay = QStringLiteral("--replay");
    const QString replayEq = QStringLiteral("--replay=");
    const QString delay = QStringLiteral("--replay-delay-ms");
    const QString delayEq = QStringLiteral("--replay-delay-ms=");
    const QString scheduler = QStringLiteral("--scheduler-layout");
    const QString schedulerEq = QStringLiteral("--scheduler-layout=");
    const qsizetype last = arguments.size() - 1;
    // An option given twice keeps its last value, and an argument that matches no branch is
    // skipped without a message.
    for (qsizetype i = 1; i <= last; ++i) {
        const QString arg = TrimBlanks(arguments[i]);
        // The i < last test keeps ++i inside the list: an option that needs a value but stands
        // last is ignored. The value is consumed with its option, so it is not read as an option
        // itself.
        if (arg == replay && i < last) {
            state.ReplayFile = TrimBlanks(arguments[++i]);
        } else if (arg.startsWith(replayEq)) {
            state.ReplayFile = TrimBlanks(arg.mid(replayEq.size()));
        } else if (arg == QStringLiteral("--replay-exit")) {
            state.ReplayExit = true;
        } else if (arg == delay && i < last) {
            state.ReplayDelayMs = TextToIntDefault0(arguments[++i]);
        } else if (arg.startsWith(delayEq)) {
            state.ReplayDelayMs = TextToIntDefault0(arg.mid(delayEq.size()));
        } else if (arg == scheduler && i < last) {
            state.SchedulerPath = TrimBlanks(arguments[++i]);
        } else if (arg.startsWith(schedulerEq)) {
            state.SchedulerPath = TrimBlanks(arg.mid(schedulerEq.size()));
        }
    }
    // A negative delay counts as none, just as an unreadable one does.
    if (state.ReplayDelayMs < 1)
        state.ReplayDelayMs = 0;
    // The mode follows from the value left after trimming, so "--replay=" with nothing behind it
    // leaves replay off. The path is made absolute before its folder is taken from it.
    if (!state.ReplayFile.isEmpty()) {
        state.ReplayMode = true;
        state.ReplayFile = AbsolutePath(state.ReplayFile, currentDir);
        state.ReplayFolder = QFileInfo(state.ReplayFile).absolutePath();
    }
    if (!state.SchedulerPath.isEmpty()) {
        state.SchedulerMode = true;
        state.SchedulerPath = AbsolutePath(state.SchedulerPath, currentDir);
    }
}

QString SchedulerFailureReport(const QString& reason)
{
    return QStringLiteral("Scheduler layout handoff failed: ") + reason;
}

std::uint64_t SystemTickCount()
{
    using namespace std::chrono;
    // The steady clock counts from an arbitrary point, so only the difference between two calls
    // has a meaning.
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {

QString CountText(std::size_t count, ToolbarText one, ToolbarText many, UiLanguage language)
{
    // Only exactly 1 takes the singular text; 0 takes the plural.
    return UiText(count == 1 ? one : many, language).arg(static_cast<qulonglong>(count));
}

// Arm records of one machine share its sheet row, their id.
std::size_t MachineCount(const std::vector<ArmModel>& arms)
{
    // The set keeps each id once: arms with the ids 4, 4 and 7 count as 2 machines.
    std::set<std::int32_t> ids;
    for (const ArmModel& arm : arms)
        ids.insert(arm.id);
    return ids.size();
}

}  // namespace

QString MasterdataToolbarStatusText(const MasterData& masterdata, UiLanguage language)
{
    using T = ToolbarText;
    if (masterdata.workbookPath.isEmpty())
        return UiText(T::MasterdataNotFound, language);
    // The pieces are joined without a separator, so the spacing between them has to come from the
    // texts themselves.
    QString text = QFileInfo(masterdata.workbookPath).fileName();
    text += CountText(masterdata.molds.size(), T::MasterdataMold, T::MasterdataMolds, language);
    text += CountText(MachineCount(masterdata.arms), T::MasterdataMachine, T::MasterdataMachines, language);
    text += CountText(masterdata.arms.size(), T::MasterdataArmRecord, T::MasterdataArmRecords, language);
    if (!masterdata.messages.empty())
        text += CountText(masterdata.messages.size(), T::MasterdataWarning, T::MasterdataWarnings, language);
    return text;
}

QStringList MasterdataImportDetails(const MasterData& masterdata, UiLanguage language)
{
    if (masterdata.messages.empty())
        return {};
    const QString name = QFileInfo(masterdata.workbookPath).fileName();
    // The heading has to stay the first entry: StatusLabelClick passes the front to the dialog
    // apart from the rest.
    QStringList details{UiText(ToolbarText::ReadWarningsHeading, language).arg(name)};
    for (const QString& message : masterdata.messages)
        details.push_back(QStringLiteral("• ") + message);
    return details;
}
