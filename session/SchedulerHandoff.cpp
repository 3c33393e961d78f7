#include "session/SchedulerHandoff.h"

#include "model/JsonText.h"
#include "model/SolverContext.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"
#include "solver/HandoffCase.h"
#include "ui/core/FileTexts.h"
#include "ui/core/LayoutFiles.h"
#include "ui/core/LengthBox.h"
#include "ui/core/MainController.h"
#include "ui/core/MasterdataEdits.h"
#include "ui/core/SettingsTab.h"
#include "model/ColourText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A handoff file is a few kilobytes (999 molds fit in a few hundred); anything this large is not
// one, and its JSON tree and texts alone would take hundreds of megabytes.
constexpr std::uint64_t kMaxHandoffBytes = 1024u * 1024u;

// How long a handoff waits for another program's write of its workbook: a window's save is over
// by then; another handoff's solve is not, and this run says so instead of waiting for it.
constexpr int kWorkbookLockWaitMs = 1000;

bool IsMacroWorkbookName(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("xlsm"), Qt::CaseInsensitive) == 0;
}

// The path with its folder's links resolved when the folder exists, so the status line and the
// save-back name the file that is really written.
QString ResolveWorkbookPath(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(path));
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

// A plain layout package under a macro-workbook name would be refused by a spreadsheet program,
// and the workbook layer follows a link at the target: the scheduler names the file, so neither is
// written. Checked before anything is written.
bool CheckWorkbookTarget(const QString& path, QString& message)
{
    if (IsMacroWorkbookName(path)) {
        message = QStringLiteral("Scheduler layout workbook cannot be a macro workbook (.xlsm): ") + path;
        return false;
    }
    if (QFileInfo(path).isSymLink()) {
        message = QStringLiteral("Scheduler layout workbook path is a symbolic link: ") + path;
        return false;
    }
    return true;
}

// Step 6 of the handoff: "workbookPath", else the handoff's folder and stem with ".xlsx"; a
// relative path is taken from the handoff's folder. A name without an extension gets ".xlsx"; one
// with another extension than ".xlsx" or ".xlsm" (refused later, naming it) is refused: the
// program writes nothing but a plain workbook. False with the message.
bool HandoffWorkbookPath(const QString& handoffPath, const QString& written, QString& path, QString& message)
{
    const QFileInfo handoff(handoffPath);
    const QDir folder = handoff.absoluteDir();
    // A NUL would cut the name the file system sees, and a line break would split the messages
    // that name the workbook: the scheduler's file is refused before anything is solved.
    for (const QChar c : written) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            message =
                QStringLiteral(
                    "Scheduler layout handoff: \"workbookPath\" of the layout holds the control "
                    "character U+%1; a file name is expected.")
                    .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
            return false;
        }
    }
    if (written.isEmpty()) {
        path = QDir::cleanPath(folder.filePath(handoff.completeBaseName() + QStringLiteral(".xlsx")));
        return true;
    }
    const QFileInfo name(written);
    const QString suffix = name.suffix();
    // "." or ".." name a folder, and would become a hidden "..xlsx": a name of dots alone is none.
    QString stem = suffix.isEmpty() ? name.fileName() : name.completeBaseName();
    const bool folderOnly = name.fileName().isEmpty() || written.endsWith(QLatin1Char('/'))
                            || stem.remove(QLatin1Char('.')).isEmpty();
    if (folderOnly
        || (!suffix.isEmpty() && suffix.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0
            && !IsMacroWorkbookName(written))) {
        message =
            QStringLiteral(
                "Scheduler layout handoff: \"workbookPath\" of the layout is %1; a workbook name ending "
                "in \".xlsx\" is expected.")
                .arg(HandoffValueText(QJsonValue(written)));
        return false;
    }
    path = QDir::cleanPath(
        folder.absoluteFilePath(suffix.isEmpty() ? written + QStringLiteral(".xlsx") : written));
    return true;
}

// The range of a handoff length: what the window's box for the same value accepts.
struct LengthRange {
    const char* key;
    double maximumMm;
    bool negativeAllowed = false;  // read as 0 (the clearances)
};

double ArmFieldMaximum(MasterdataField field)
{
    const MasterdataFieldSpec* spec = FindMasterdataField(static_cast<std::int32_t>(field));
    return spec ? spec->maximum : 0.0;
}

bool FailLengthRange(const QString& key, const QString& owner, Length value, double maximumMm,
                     QString& message)
{
    message =
        QStringLiteral("Scheduler layout handoff: \"%1\" of %2 is %3 mm; the window accepts 0 to %4 mm.")
            .arg(key, owner, FormatLengthText(value, LengthUnit::Millimetre), QString::number(maximumMm));
    return false;
}

// A present value that does not read as a length (a text, or a number whose micrometres do not
// fit) is refused: taken as absent, 1e308 mm would become a height of 0 or the settings' clearance.
bool FailUnreadable(const QString& key, const QString& owner, const QJsonValue& value, QString& message)
{
    message =
        QStringLiteral("Scheduler layout handoff: \"%1\" of %2 is %3; a length in millimetres is expected.")
            .arg(key, owner, HandoffValueText(value));
    return false;
}

bool CheckLength(const QJsonObject& object, const LengthRange& range, const QString& owner, QString& message)
{
    constexpr Length kAbsent = std::numeric_limits<Length>::min();
    const QString key = QString::fromLatin1(range.key);
    const Length value = JsonGetLengthUm(object, key, kAbsent);
    if (value == kAbsent)
        return !object.contains(key) || FailUnreadable(key, owner, object.value(key), message);
    if ((value < 0 && range.negativeAllowed) || (value >= 0 && LengthToMillimetres(value) <= range.maximumMm))
        return true;
    return FailLengthRange(key, owner, value, range.maximumMm, message);
}

bool CheckLengths(const QJsonObject& object, std::initializer_list<LengthRange> ranges, const QString& owner,
                  QString& message)
{
    for (const LengthRange& range : ranges) {
        if (!CheckLength(object, range, owner, message))
            return false;
    }
    return true;
}

// A weight the Mold Data grid would refuse: the arm's load and centre of gravity sum the copies'
// weights, and 1e308 kg made them infinite, saved as "-nan". Below 0 or no number at all is the
// reader's to refuse (no plannable weight).
bool CheckWeight(const QJsonObject& object, const QString& owner, QString& message)
{
    const QJsonValue weight = object.value(QStringLiteral("weightKg"));
    const double maximum =
        FindMasterdataField(static_cast<std::int32_t>(MasterdataField::MoldWeight))->maximum;
    if (!weight.isDouble() || weight.toDouble() <= maximum)
        return true;
    message = QStringLiteral(
                  "Scheduler layout handoff: \"weightKg\" of %1 is %2 kg; the window accepts 0 to %3 kg.")
                  .arg(owner, HandoffValueText(weight), QString::number(maximum));
    return false;
}

// Lengths and weights the window's boxes would refuse are refused here as well: the scheduler named
// a value the user could never enter, and a present value that is no length at all. Only the molds
// that are read (a quantity of at least 1) are checked.
bool CheckHandoffLengths(const QJsonObject& root, QString& message)
{
    using F = MasterdataField;
    const double clearance = LengthToMillimetres(kClearanceBoxMaximum);
    if (!CheckLengths(root, {{"clearanceMinMm", clearance, true}, {"clearanceTargetMm", clearance, true}},
                      QStringLiteral("the layout"), message))
        return false;
    const QJsonObject arm = root.value(QStringLiteral("arm")).toObject();
    const QString theArm = QStringLiteral("the arm");
    if (!CheckLengths(arm,
                      {{"diameterMm", ArmFieldMaximum(F::Envelope)},
                       {"rotationEnvelopeDiameterMm", ArmFieldMaximum(F::Envelope)},
                       {"spiderDiameterMm", ArmFieldMaximum(F::StraightSpider)},
                       {"straightSpiderDiameterMm", ArmFieldMaximum(F::StraightSpider)},
                       {"straightCenterDeadHeightMm", ArmFieldMaximum(F::DeadHeight)},
                       {"offsetSpiderDiameterMm", ArmFieldMaximum(F::OffsetSpider)},
                       {"offsetVertDiameterMm", ArmFieldMaximum(F::OffsetVertEnvelope)},
                       {"offsetSpiderYOffsetMm", ArmFieldMaximum(F::OffsetSpiderY)},
                       {"offsetHorzDiameterMm", ArmFieldMaximum(F::OffsetHorzEnvelope)}},
                      theArm, message))
        return false;
    const QString risersKey = QStringLiteral("offsetRiserHeightsMm");
    const QJsonValue risers = arm.value(risersKey);
    if (!risers.isUndefined() && !risers.isArray())
        return FailUnreadable(risersKey, theArm, risers, message);
    for (const QJsonValue& element : risers.toArray()) {
        const std::vector<Length> riser = JsonGetLengthArray(QJsonArray{element});
        if (riser.empty())
            return FailUnreadable(risersKey, theArm, element, message);
        if (riser[0] < 0 || LengthToMillimetres(riser[0]) > ArmFieldMaximum(F::Riser))
            return FailLengthRange(risersKey, theArm, riser[0], ArmFieldMaximum(F::Riser), message);
    }
    const double mold = LengthToMillimetres(kRequestLengthBoxMaximum);
    for (const QJsonValue& element : root.value(QStringLiteral("molds")).toArray()) {
        const QJsonObject object = element.toObject();
        if (JsonGetInt(object, QStringLiteral("qty"), 0) < 1)
            continue;
        const QString owner = QStringLiteral("mold \"%1\"").arg(HandoffMoldName(object));
        if (!CheckLengths(
                object,
                {{"footprintXMm", mold}, {"footprintZMm", mold}, {"heightMm", mold}, {"diameterMm", mold}},
                owner, message)
            || !CheckWeight(object, owner, message))
            return false;
    }
    return true;
}

// The handoff's warnings go where its user looks: debug.log, stderr and the replay's result.
void ReportWarnings(MainController& controller, const QStringList& warnings)
{
    if (warnings.isEmpty())
        return;
    controller.SetSchedulerWarnings(controller.State().SchedulerWarnings + warnings);
    for (const QString& warning : warnings) {
        controller.Seams().session.LogDebug(warning);
        if (controller.Hooks().reportFailure)
            controller.Hooks().reportFailure(warning);
    }
}

// Keys given twice in one object: JSON readers keep the last in silence, so the scheduler is told.
// The text has been parsed as JSON already, so the scan trusts its shape.
class RepeatedKeyScan {
public:
    explicit RepeatedKeyScan(const QByteArray& text) : text_(text) {}

    // Each repeated key once per object, as the path of keys and element indexes down to its
    // object and the key.
    std::vector<std::pair<QStringList, QString>> Run()
    {
        Value({});
        return found_;
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return text_[pos_]; }
    void SkipBlanks()
    {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r' || Peek() == '\n'))
            ++pos_;
    }
    void Value(const QStringList& path)
    {
        SkipBlanks();
        if (AtEnd())
            return;
        if (Peek() == '{')
            Object(path);
        else if (Peek() == '[')
            Array(path);
        else if (Peek() == '"')
            String();
        else
            while (!AtEnd() && !std::strchr(",]} \t\r\n", Peek()))
                ++pos_;
    }
    void Object(const QStringList& path)
    {
        ++pos_;
        std::set<QString> keys;
        std::set<QString> reported;
        for (;;) {
            SkipBlanks();
            if (AtEnd())
                return;
            if (Peek() == '}') {
                ++pos_;
                return;
            }
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            const QString key = String();
            if (!keys.insert(key).second && reported.insert(key).second)
                found_.emplace_back(path, key);
            SkipBlanks();
            if (!AtEnd() && Peek() == ':')
                ++pos_;
            Value(path + QStringList{key});
        }
    }
    void Array(const QStringList& path)
    {
        ++pos_;
        std::int32_t index = 0;
        for (;;) {
            SkipBlanks();
            if (AtEnd())
                return;
            if (Peek() == ']') {
                ++pos_;
                return;
            }
            if (Peek() == ',') {
                ++pos_;
                ++index;
                continue;
            }
            Value(path + QStringList{QString::number(index)});
        }
    }
    QString String()
    {
        const qsizetype start = pos_++;
        while (!AtEnd() && Peek() != '"')
            pos_ += Peek() == '\\' ? 2 : 1;
        ++pos_;
        // The key as the reader has it, escapes decoded: "\u0071ty" is "qty".
        const QByteArray token = '[' + text_.mid(start, pos_ - start) + ']';
        return QJsonDocument::fromJson(token).array().at(0).toString();
    }

    const QByteArray& text_;
    qsizetype pos_ = 0;
    std::vector<std::pair<QStringList, QString>> found_;
};

// Who a key path belongs to, as the handoff's other messages name it.
QString KeyPathOwner(const QJsonObject& root, const QStringList& path)
{
    if (path.isEmpty())
        return QStringLiteral("the layout");
    if (path == QStringList{QStringLiteral("arm")})
        return QStringLiteral("the arm");
    if (path.size() == 2 && path[0] == QLatin1String("molds")) {
        const QJsonValue mold = root.value(QStringLiteral("molds")).toArray().at(path[1].toInt());
        return QStringLiteral("mold \"%1\"").arg(HandoffMoldName(mold.toObject()));
    }
    return QStringLiteral("\"%1\" of %2").arg(path.last(), KeyPathOwner(root, path.mid(0, path.size() - 1)));
}

QStringList RepeatedKeyWarnings(const QByteArray& bytes, const QJsonObject& root)
{
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    QStringList warnings;
    for (const auto& [path, key] : RepeatedKeyScan(text).Run())
        warnings << QStringLiteral(
                        "Scheduler layout handoff: \"%1\" is given more than once in %2; the last one is "
                        "taken.")
                        .arg(key, KeyPathOwner(root, path));
    return warnings;
}

// The page's step: a replay of the bundle reads the same file, from the bundle's copy.
void LogHandoffStep(MainController& controller, std::int32_t layoutId, const QString& copy)
{
    const LayoutPage* page = controller.FindPage(layoutId);
    if (!page)
        return;
    const QString args =
        JsonObjectText()
            .Add("layoutId", layoutId)
            .AddString("layoutName", page->layoutName)
            .AddString("file", copy)
            .AddString("workbook", QFileInfo(controller.State().SchedulerWorkbookPath).fileName())
            .Text();
    controller.Seams().session.LogUiOp(StepOp::SchedulerLayout, args,
                                       QStringLiteral("Scheduler layout handoff"),
                                       ControlRef{ControlKind::PageRoot, layoutId, 0, 0}, page);
}

bool OpenExistingWorkbook(MainController& controller, const QString& path, QString& message)
{
    std::int32_t layoutId = -1;
    QString notice;
    if (!controller.OpenLayoutFile(path, layoutId, notice, BundleRegistration::Skip) || layoutId < 0) {
        message = notice;
        return false;
    }
    controller.SetSchedulerLayout(layoutId);
    controller.ShowStatusText(UiText(FileText::OpenedPrefix, controller.Language()) + path
                              + (notice.isEmpty() ? QString() : QStringLiteral("  ") + notice));
    LogHandoffStep(controller, layoutId,
                   controller.Seams().session.RegisterBundleInput(path, QStringLiteral("layout_open")));
    return true;
}

// A handoff naming a workbook that exists opens it as it stands: the scheduler is told that the
// molds it sent were not used.
bool OpenInsteadOfSolving(MainController& controller, const QString& path, QString& message)
{
    if (!OpenExistingWorkbook(controller, path, message))
        return false;
    ReportWarnings(
        controller,
        {QStringLiteral("Scheduler layout handoff: the workbook %1 exists already and was opened as "
                        "it is; the handoff's arm and molds were not used.")
             .arg(path)});
    return true;
}

bool BuildSolveAndSave(MainController& controller, const HandoffCase& handoff, QString& message)
{
    const MainFormState& state = controller.State();
    SavedLayout saved = InitSavedLayout();
    saved.layoutName = handoff.layoutName;
    saved.fileName = state.SchedulerWorkbookPath;
    saved.armIndex = 0;
    saved.useSavedSpecs = true;
    saved.optionsPresent = true;
    saved.options = handoff.options;
    saved.options.catalog = nullptr;
    saved.arms = {handoff.arm};
    saved.molds = handoff.molds;
    for (MoldRecord& mold : saved.molds) {
        // The workbook keeps a colour as its text: without one the handoff's colour is not saved.
        if (mold.colorRgb >= 0 && mold.colorRgb <= 0xFFFFFF && mold.colorText.isEmpty())
            mold.colorText = FormatColourText(mold.colorRgb);
    }
    saved.moldsOwn = true;  // reopened, a mold sharing a masterdata mold's name or number stays itself
    saved.quantities = handoff.quantities;

    const std::int32_t layoutId = controller.NewLayoutPage(NewPageFill::ByCaller);
    QString notice;
    controller.ApplyLoadedLayout(layoutId, saved, notice);
    // Timed in the bundle: an operator (and the handoff bench) tells the solve from the rest.
    const ReplaySeams seams = controller.Seams();
    const std::uint64_t solveStart = seams.clock.NowMs();
    const std::int64_t solvesBefore = controller.Pipeline().Memo().Misses();
    controller.RefreshLayout(layoutId, SolveStep::SolveTargetOnly, HistoryStep::Reset);
    if (SearchStopRequested()) {
        // A layout cut short is no answer to the scheduler: nothing is saved.
        message = QStringLiteral("Scheduler layout handoff was stopped before its layout was solved.");
        return false;
    }
    if (const LayoutPage* solved = controller.FindPage(layoutId))
        seams.session.LogDebug(
            QStringLiteral(
                "Scheduler layout handoff solved: %1 of %2 copies placed in %3 ms (solver runs: %4).")
                .arg(solved->result.placedCount)
                .arg(solved->result.requestedCount)
                .arg(seams.clock.NowMs() - solveStart)
                .arg(controller.Pipeline().Memo().Misses() - solvesBefore));
    const std::uint64_t saveStart = seams.clock.NowMs();

    const QString path = state.SchedulerWorkbookPath;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        message =
            QStringLiteral("Unable to create the scheduler layout folder: ") + QFileInfo(path).absolutePath();
        return false;
    }
    controller.SetSchedulerWorkbook(ResolveWorkbookPath(path));
    const LayoutPage* page = controller.FindPage(layoutId);
    const QString name = page ? page->layoutName : handoff.layoutName;
    QString error;
    if (!controller.SaveLayoutFile(layoutId, state.SchedulerWorkbookPath, name, error,
                                   BundleRegistration::Skip)) {
        message = error;
        return false;
    }
    seams.session.LogDebug(QStringLiteral("Scheduler layout handoff saved in %1 ms: %2")
                               .arg(seams.clock.NowMs() - saveStart)
                               .arg(state.SchedulerWorkbookPath));
    controller.SetSchedulerLayout(layoutId);
    controller.ShowStatusText(UiText(FileText::SavedPrefix, controller.Language())
                              + state.SchedulerWorkbookPath);
    return true;
}

}  // namespace

bool OpenSchedulerLayout(MainController& controller, QString& message)
{
    return OpenSchedulerLayoutFrom(controller, SchedulerRun{controller.State().SchedulerPath, QString()},
                                   message);
}

bool OpenSchedulerLayoutFrom(MainController& controller, const SchedulerRun& run, QString& message)
{
    const MainFormState& state = controller.State();
    message.clear();
    controller.SetSchedulerLayout(-1);
    controller.SetSchedulerWorkbook(QString());
    controller.SetSchedulerWarnings({});

    const QString& handoffPath = run.handoffPath;
    if (handoffPath.isEmpty()) {
        message = QStringLiteral("Scheduler layout path is empty.");
        return false;
    }
    // A workbook given directly; the test is on the name as written (".XLSX" is a handoff file).
    const QString suffix = QFileInfo(handoffPath).suffix();
    if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm")) {
        if (!CheckWorkbookTarget(handoffPath, message))
            return false;
        controller.SetSchedulerWorkbook(ResolveWorkbookPath(handoffPath));
        return OpenExistingWorkbook(controller, state.SchedulerWorkbookPath, message);
    }
    if (!QFileInfo::exists(handoffPath)) {
        message = QStringLiteral("Scheduler layout handoff file was not found: ") + handoffPath;
        return false;
    }
    if (!platform::CheckRegularFile(handoffPath)) {
        message = QStringLiteral("Scheduler layout handoff is not a regular file: ") + handoffPath;
        return false;
    }
    std::string bytes;
    std::string why;
    if (!platform::ReadRegularFile(QFile::encodeName(handoffPath).toStdString(), bytes, kMaxHandoffBytes,
                                   &why)) {
        message = QStringLiteral("Unable to read scheduler layout handoff: ") + QString::fromStdString(why);
        return false;
    }
    // The run read it: the bundle keeps it whatever comes of it (a replay run's source is its log).
    const QString handoffCopy =
        controller.Seams().session.RegisterBundleInput(handoffPath, QStringLiteral("scheduler_layout"));

    QJsonObject root;
    const QByteArray text = QByteArray::fromStdString(bytes);
    if (!ParseHandoffObject(text, root, message))
        return false;

    QString workbookPath;
    if (!CheckHandoffTextKeys(root, {"workbookPath"}, QStringLiteral("the layout"), message)
        || !HandoffWorkbookPath(handoffPath, HandoffText(root, QStringLiteral("workbookPath"), QString()),
                                workbookPath, message)
        || !CheckWorkbookTarget(workbookPath, message))
        return false;
    if (!run.workbookOverride.isEmpty())
        workbookPath = run.workbookOverride;
    ReportWarnings(controller, RepeatedKeyWarnings(text, root));
    controller.SetSchedulerWorkbook(workbookPath);
    if (QFileInfo::exists(workbookPath)) {  // an existing workbook wins over the description
        controller.SetSchedulerWorkbook(ResolveWorkbookPath(workbookPath));
        return OpenInsteadOfSolving(controller, state.SchedulerWorkbookPath, message);
    }
    // Lengths first: a value that does not read would otherwise surface as a missing one.
    HandoffCase handoff;
    if (!CheckHandoffLengths(root, message)
        || !ReadHandoffCase(root, controller.BuildPageSolveOptions(), handoff, message))
        return false;
    ReportWarnings(controller, handoff.warnings);
    // Another handoff naming the same workbook may be solving it right now: from here to the save
    // the workbook is this run's, and a run that finds it taken says so instead of writing over it.
    const QString folder = QFileInfo(workbookPath).absolutePath();
    if (!QDir().mkpath(folder)) {
        message = QStringLiteral("Unable to create the scheduler layout folder: ") + folder;
        return false;
    }
    controller.SetSchedulerWorkbook(ResolveWorkbookPath(workbookPath));
    platform::FileWriteLock lock;
    switch (lock.Acquire(QFile::encodeName(state.SchedulerWorkbookPath).toStdString(), kWorkbookLockWaitMs,
                         &why)) {
    case platform::FileWriteLock::Result::Held: break;
    case platform::FileWriteLock::Result::Busy:
        message = QStringLiteral("Scheduler layout workbook is being written by another program: ")
                  + state.SchedulerWorkbookPath;
        return false;
    case platform::FileWriteLock::Result::Failed:
        message = QStringLiteral("Unable to write the scheduler layout workbook: %1 (%2)")
                      .arg(state.SchedulerWorkbookPath, QString::fromLocal8Bit(why.c_str()));
        return false;
    }
    if (QFileInfo::exists(state.SchedulerWorkbookPath))  // written by another run meanwhile
        return OpenInsteadOfSolving(controller, state.SchedulerWorkbookPath, message);
    if (!BuildSolveAndSave(controller, handoff, message))
        return false;
    LogHandoffStep(controller, state.SchedulerLayoutId, handoffCopy);
    controller.Seams().session.RegisterBundleOutput(state.SchedulerWorkbookPath,
                                                    QStringLiteral("layout_save"));
    return true;
}

void SaveSchedulerLayoutOnExit(MainController& controller)
{
    const MainFormState& state = controller.State();
    if (!state.SchedulerSaved || state.SchedulerWorkbookPath.isEmpty())
        return;
    const LayoutPage* page = controller.FindPage(state.SchedulerLayoutId);
    if (!page)
        return;  // the user closed the page
    QString message;
    if (!CheckWorkbookTarget(state.SchedulerWorkbookPath, message)
        || !controller.SaveLayoutFile(state.SchedulerLayoutId, state.SchedulerWorkbookPath, page->layoutName,
                                      message, BundleRegistration::Register)) {
        // The run's layout did not reach its file: the run fails, saying why.
        const QString report = QStringLiteral("Scheduler layout was not saved back: ") + message;
        controller.Seams().session.LogDebug(report);
        if (controller.Hooks().reportFailure)
            controller.Hooks().reportFailure(report);
        controller.SetSchedulerFailure(report);
    }
}

void InstallSchedulerHandoff(ControllerHooks& hooks)
{
    hooks.openSchedulerLayout = OpenSchedulerLayout;
    hooks.saveSchedulerLayoutOnExit = SaveSchedulerLayoutOnExit;
}
