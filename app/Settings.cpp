#include "app/Settings.h"

#include "app/SettingsJson.h"
#include "model/JsonText.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>

AppSettings gAppSettings;

namespace {

namespace fs = std::filesystem;

constexpr Length kDefaultClearanceMin = 150000;
constexpr Length kDefaultClearanceTarget = 300000;
constexpr Length kLegacyDefaultClearance = 300000;
// The file is about a kilobyte; anything much larger is not a settings file.
constexpr std::uint64_t kMaxSettingsFileBytes = 1024 * 1024;

const QString kLoadPrefix = QStringLiteral("Could not load setting.json: ");
const QString kSavePrefix = QStringLiteral("Could not save setting.json: ");

std::string Encode(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString Decode(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString TrimTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString NonEmptyEnv(const char* name)
{
    return qEnvironmentVariable(name);
}

enum class PathState { Missing, Present, Failed };

// Whether anything exists at the path; a failed query other than "missing" says why.
PathState QueryPath(const QString& path, QString* why)
{
    std::error_code ec;
    const fs::file_status status = fs::status(fs::path(Encode(path)), ec);
    if (ec) {
        if (ec.value() == ENOENT || ec.value() == ENOTDIR)
            return PathState::Missing;
        if (why)
            *why =
                QStringLiteral("cannot query %1: %2").arg(path, QString::fromLocal8Bit(ec.message().c_str()));
        return PathState::Failed;
    }
    return fs::exists(status) ? PathState::Present : PathState::Missing;
}

// Creates the folder and every missing parent with mode 0700.
bool MakeFolders(const fs::path& dir, std::string& why)
{
    fs::path current;
    for (const fs::path& part : dir) {
        current /= part;
        if (::mkdir(current.c_str(), 0700) == 0)
            continue;
        const int err = errno;
        struct stat st {};
        if (err == EEXIST && ::stat(current.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        why = "could not create folder " + current.string() + ": "
              + std::generic_category().message(err == EEXIST ? ENOTDIR : err);
        return false;
    }
    return true;
}

}  // namespace

void ResetSettingsToLoadDefaults(AppSettings& settings, const AppProfile& profile)
{
    const QString path = settings.settingsPath;
    const QStringList warnings = settings.warnings;
    settings = AppSettings{};
    settings.settingsPath = path;
    settings.warnings = warnings;
    settings.solve.ruleProfileId = profile.accountCode + QStringLiteral("_layout_v1");
    settings.solve.searchMode = SearchMode::Balanced;
    if (EditionUsesClearanceDefaults(profile.editionKind)) {
        settings.solve.clearanceMin = kDefaultClearanceMin;
        settings.solve.clearanceTarget = kDefaultClearanceTarget;
    }
}

QString SettingsBaseFolder()
{
    QString base = NonEmptyEnv("LOCALAPPDATA");
    if (base.isEmpty())
        base = NonEmptyEnv("XDG_DATA_HOME");
    if (base.isEmpty()) {
        const QString home = NonEmptyEnv("HOME");
        if (!home.isEmpty())
            base = TrimTrailingSlashes(home) + QStringLiteral("/.local/share");
    }
    if (base.isEmpty())
        base = QDir::tempPath();
    if (base.isEmpty())
        base = QStringLiteral("/tmp");  // the temporary folder named by TMPDIR does not exist
    return TrimTrailingSlashes(base);
}

QString SettingsFilePath(const AppProfile& profile)
{
    const QString account = profile.accountCode.isEmpty() ? QStringLiteral("default") : profile.accountCode;
    QString base = SettingsBaseFolder();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QStringLiteral("Velmar/Halvorsett/") + account + QStringLiteral("/setting.json");
}

namespace {

// A clearance read into what the Settings tab accepts: a value beyond it would reach the solver
// unchecked, and one of a few billion millimetres overflowed its geometry.
Length ClampClearance(std::string_view key, Length read, SettingsRulesMet& met)
{
    const Length value = std::clamp<Length>(read, 0, kClearanceBoxMaximum);
    if (value != read)
        met.clamped << QStringLiteral("setting.json: \"%1\" of %2 mm is outside 0 to %3 mm; %4 mm is used.")
                           .arg(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())),
                                FormatLengthText(read, LengthUnit::Millimetre),
                                FormatLengthText(kClearanceBoxMaximum, LengthUnit::Millimetre),
                                FormatLengthText(value, LengthUnit::Millimetre));
    return value;
}

void ReadClearance(std::string_view scope, std::string_view key, Length& value, SettingsRulesMet& met)
{
    Length read = 0;
    if (ReadJsonLength(scope, key, read))
        value = ClampClearance(key, read, met);
}

}  // namespace

void ReadLayoutRulesJson(SolveOptions& o, std::string_view scope, SettingsRulesMet& met)
{
    if (scope.empty())
        return;
    QString id;
    if (ReadJsonString(scope, "id", id) || ReadJsonString(scope, "layoutRuleProfile", id))
        o.ruleProfileId = id;
    ReadJsonBool(scope, "qRequireEnvelope", o.qRequireEnvelope);
    ReadJsonBool(scope, "qUseCenterDeadHeight", o.qUseCenterDeadHeight);
    ReadJsonBool(scope, "qAllowOverhangWithinEnvelope", o.qAllowOverhangWithinEnvelope);
    ReadJsonBool(scope, "qRespectPlacementConstraints", o.qRespectPlacementConstraints);
    ReadJsonBool(scope, "qUseOffsetArmRiser", o.qUseOffsetArmRiser);
    ReadJsonBool(scope, "qAllowInstalledMove", o.qAllowInstalledMove);
    ReadJsonInt(scope, "placedCountWeight", o.placedCountWeight);
    ReadJsonInt(scope, "spiderUtilizationWeight", o.spiderUtilizationWeight);
    ReadJsonInt(scope, "axisBalanceObjectiveWeight", o.axisBalanceObjectiveWeight);
    ReadJsonInt(scope, "balanceWeightPenaltyWeight", o.balanceWeightPenaltyWeight);
    ReadJsonInt(scope, "spacingWeight", o.spacingWeight);

    Length legacy = 0;
    if (ReadJsonLength(scope, "minimumMoldToMoldClearanceMm", legacy)) {
        const Length clamped = ClampClearance("minimumMoldToMoldClearanceMm", legacy, met);
        SetEffectiveClearances(o, clamped, clamped);
        met.legacyClearance = true;
        met.legacyValue = legacy;
    }
    const std::string object = FindJsonScope(scope, "moldToMoldClearance");
    if (!object.empty()) {
        EffectiveClearance read = EffectiveClearances(o);
        ReadClearance(object, "minMm", read.minimum, met);
        ReadClearance(object, "targetMm", read.target, met);
        SetEffectiveClearances(o, read.minimum, read.target);
        met.clearanceObject = true;
    }
}

void ReadLayoutSearchJson(SolveOptions& o, std::string_view scope)
{
    if (scope.empty())
        return;
    QString mode;
    if (ReadJsonString(scope, "mode", mode) || ReadJsonString(scope, "searchMode", mode))
        o.searchMode = ParseSearchMode(mode);
    ReadJsonInt(scope, "timeBudgetMs", o.timeBudgetMs);
    ReadJsonInt(scope, "maxSequenceVariants", o.maxSequenceVariants);
    ReadJsonInt(scope, "randomSeed", o.randomSeed);
    ReadJsonBool(scope, "qDeterministic", o.qDeterministic);
    ReadJsonBool(scope, "qUseGreedy", o.qUseGreedy);
    ReadJsonBool(scope, "qUseSequenceVns", o.qUseSequenceVns);
    ReadJsonBool(scope, "qUseEvolutionaryDecoder", o.qUseEvolutionaryDecoder);
    ReadJsonBool(scope, "qUsePolarRings", o.qUsePolarRings);
}

void ReadBundleRetentionJson(BundleRetention& retention, std::string_view scope)
{
    if (scope.empty())
        return;
    ReadJsonBool(scope, "qRemoveOldBundles", retention.qRemoveOldBundles);
    ReadJsonInt(scope, "keepBundleCount", retention.keepBundleCount);
    ReadJsonInt(scope, "keepTotalMb", retention.keepTotalMb);
}

JsonObjectText& AddLayoutRuleFlags(JsonObjectText& object, const SolveOptions& o)
{
    return object.AddBool("qRequireEnvelope", o.qRequireEnvelope)
        .AddBool("qUseCenterDeadHeight", o.qUseCenterDeadHeight)
        .AddBool("qAllowOverhangWithinEnvelope", o.qAllowOverhangWithinEnvelope)
        .AddBool("qRespectPlacementConstraints", o.qRespectPlacementConstraints)
        .AddBool("qUseOffsetArmRiser", o.qUseOffsetArmRiser)
        .AddBool("qAllowInstalledMove", o.qAllowInstalledMove);
}

JsonObjectText& AddLayoutRuleWeights(JsonObjectText& object, const SolveOptions& o)
{
    return object.Add("placedCountWeight", o.placedCountWeight)
        .Add("spiderUtilizationWeight", o.spiderUtilizationWeight)
        .Add("axisBalanceObjectiveWeight", o.axisBalanceObjectiveWeight)
        .Add("balanceWeightPenaltyWeight", o.balanceWeightPenaltyWeight)
        .Add("spacingWeight", o.spacingWeight);
}

JsonObjectText& AddLayoutSearchMembers(JsonObjectText& object, const SolveOptions& o)
{
    return object.AddString("mode", SearchModeName(o.searchMode))
        .Add("timeBudgetMs", o.timeBudgetMs)
        .Add("maxSequenceVariants", o.maxSequenceVariants)
        .Add("randomSeed", o.randomSeed)
        .AddBool("qDeterministic", o.qDeterministic)
        .AddBool("qUseGreedy", o.qUseGreedy)
        .AddBool("qUseSequenceVns", o.qUseSequenceVns)
        .AddBool("qUseEvolutionaryDecoder", o.qUseEvolutionaryDecoder)
        .AddBool("qUsePolarRings", o.qUsePolarRings);
}

std::string ComposeSettingsJson(const AppSettings& s)
{
    const SolveOptions& o = s.solve;
    const EffectiveClearance clearance = EffectiveClearances(o);
    const auto length = [](Length value) { return QString::fromStdString(FormatSettingsLength(value)); };
    const auto section = [](std::int32_t depth) { return JsonObjectText(JsonLayout::Indented, depth); };
    const QString account =
        section(1)
            .Add("layoutRuleProfile", QString::fromStdString(EscapeSettingsJson(o.ruleProfileId)))
            .Text();
    const QString ui = section(1).AddBool("qUseInches", s.qUseInches).Text();
    JsonObjectText rules = section(1);
    AddLayoutRuleFlags(rules, o)
        .Add("moldToMoldClearance", section(2)
                                        .Add("minMm", length(clearance.minimum))
                                        .Add("targetMm", length(clearance.target))
                                        .Text())
        .Add("minimumMoldToMoldClearanceMm", length(clearance.target));
    AddLayoutRuleWeights(rules, o);
    JsonObjectText search = section(1);
    AddLayoutSearchMembers(search, o);
    const QString bundles = section(1)
                                .AddBool("qRemoveOldBundles", s.bundles.qRemoveOldBundles)
                                .Add("keepBundleCount", s.bundles.keepBundleCount)
                                .Add("keepTotalMb", s.bundles.keepTotalMb)
                                .Text();
    const QString text = section(0)
                             .Add("Account", account)
                             .Add("UI", ui)
                             .Add("LayoutRules", rules.Text())
                             .Add("LayoutSearch", search.Text())
                             .Add("SessionBundles", bundles)
                             .Text();
    return (text + u'\n').toLatin1().toStdString();  // ASCII throughout: names and "?" for the rest
}

bool LoadSettings(AppSettings& settings, const AppProfile& profile, QString* fatalError)
{
    settings.settingsPath.clear();
    settings.warnings.clear();
    ResetSettingsToLoadDefaults(settings, profile);
    settings.settingsPath = SettingsFilePath(profile);
    const QString olderPath =
        profile.dataFolder.isEmpty() ? QString() : profile.dataFolder + QStringLiteral("/setting.json");

    const PathState newState = QueryPath(settings.settingsPath, fatalError);
    if (newState == PathState::Failed)
        return false;
    const bool newExists = newState == PathState::Present;
    QString readPath = settings.settingsPath;
    bool readExists = newExists;
    if (!newExists && !olderPath.isEmpty()) {
        readPath = olderPath;
        // A data folder that cannot be looked into is reported as such; nothing is read from it,
        // so the new file starts from the defaults and later starts find it there.
        QString why;
        const PathState olderState = QueryPath(olderPath, &why);
        if (olderState == PathState::Failed)
            settings.warnings << kLoadPrefix + why;
        readExists = olderState == PathState::Present;
    }

    bool readFailed = false;
    SettingsRulesMet met;
    if (readExists) {
        try {
            std::string text;
            platform::FileReadFailure failure = platform::FileReadFailure::None;
            if (!platform::ReadRegularFile(Encode(readPath), text, kMaxSettingsFileBytes, nullptr, &failure))
                throw SettingsJsonError(failure == platform::FileReadFailure::NotRegular
                                            ? "setting.json is not a regular file"
                                            : "could not open setting.json");
            const std::string ui = FindJsonScope(text, "UI");
            if (!ui.empty())
                ReadJsonBool(ui, "qUseInches", settings.qUseInches);
            const std::string account = FindJsonScope(text, "Account");
            ReadLayoutRulesJson(settings.solve, account, met);
            ReadLayoutSearchJson(settings.solve, account);
            ReadLayoutRulesJson(settings.solve, FindJsonScope(text, "LayoutRules"), met);
            ReadLayoutSearchJson(settings.solve, FindJsonScope(text, "LayoutSearch"));
            ReadBundleRetentionJson(settings.bundles, FindJsonScope(text, "SessionBundles"));
        } catch (const std::exception& e) {
            settings.warnings << kLoadPrefix + WidenAscii(e.what());
            readFailed = true;
        }
    }

    if (!readFailed)
        settings.warnings << met.clamped;
    bool saveNeeded = false;
    if (EditionUsesClearanceDefaults(profile.editionKind) && !readFailed && met.legacyClearance
        && !met.clearanceObject) {
        if (met.legacyValue == 0) {
            settings.solve.clearanceMin = kDefaultClearanceMin;
            settings.solve.clearanceTarget = kDefaultClearanceTarget;
            settings.warnings << QStringLiteral(
                "Old local setting.json had legacy mold-to-mold clearance 0; migrated to 150/300 mm.");
            saveNeeded = true;
        } else if (met.legacyValue == kLegacyDefaultClearance) {
            settings.solve.clearanceMin = kDefaultClearanceMin;
            settings.solve.clearanceTarget = kDefaultClearanceTarget;
            saveNeeded = true;
        }
    }

    ApplySearchModeFloors(settings.solve);

    // A half-read older file must not become the new file: the rest of its values would be lost.
    if (!newExists)
        saveNeeded = !readFailed;
    if (saveNeeded) {
        QString error;
        if (!SaveSettings(settings, error) && !error.isEmpty())
            settings.warnings << error;
    }
    return true;
}

bool SaveSettings(const AppSettings& settings, QString& error)
{
    error.clear();
    if (settings.settingsPath.isEmpty()) {
        error = QStringLiteral("Settings path is empty.");
        return false;
    }
    try {
        const std::string target = Encode(settings.settingsPath);
        std::string why;
        if (!MakeFolders(fs::path(target).parent_path(), why)) {
            error = kSavePrefix + Decode(why);
            return false;
        }
        const std::string text = ComposeSettingsJson(settings);
        const std::string temp =
            target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(::gettid());
        platform::AtomicWriteFailure failure = platform::AtomicWriteFailure::None;
        if (!platform::WriteFileAtomically(target, temp, text, nullptr, &failure)) {
            const char* message = "could not finish writing setting.json";
            if (failure == platform::AtomicWriteFailure::CreateTemporary)
                message = "could not write setting.json";
            else if (failure == platform::AtomicWriteFailure::ReplaceTarget)
                message = "could not replace setting.json";
            error = kSavePrefix + QString::fromLatin1(message);
            return false;
        }
    } catch (const std::exception& e) {
        error = kSavePrefix + WidenAscii(e.what());
        return false;
    }
    return true;
}

void CopySettingsToSolveOptions(const AppSettings& settings, SolveOptions& options)
{
    const UiLanguage language = options.qCn;
    const MasterdataCatalog* catalog = options.catalog;
    options = settings.solve;
    options.qCn = language;
    options.catalog = catalog;
}

void CopySolveOptionsToSettings(const SolveOptions& options, AppSettings& settings)
{
    const UiLanguage language = settings.solve.qCn;
    const MasterdataCatalog* catalog = settings.solve.catalog;
    settings.solve = options;
    settings.solve.qCn = language;
    settings.solve.catalog = catalog;
}
