/*
 * Keeps the user's settings in setting.json, from finding the file to replacing it. LoadSettings
 * sets the profile's defaults, picks the current or the older file, reads it section by section,
 * may migrate an old clearance, applies the search-mode floors and may save at once. The readers
 * share one SettingsRulesMet, which gathers warnings, the values taken so far and what was seen of
 * the clearance keys; a refused key leaves its setting alone and keeps the load from saving over
 * the file. ComposeSettingsJson and the readers must agree on key names, as SaveSettings writes
 * what the next load reads.
 */
#include "app/Settings.h"

#include "app/SettingsJson.h"
#include "model/JsonText.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Lengths count thousandths of a millimetre, so 150000 and 300000 are the 150/300 mm named by the
// migration warning in LoadSettings.
constexpr Length kDefaultClearanceMin = 150000;
constexpr Length kDefaultClearanceTarget = 300000;
// The single old clearance that LoadSettings takes for an untouched default and turns into the
// pair above.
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

// The size test keeps the root: "/data//" becomes "/data", but "/" stays "/".
QString TrimTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// An unset variable and an empty one both give an empty text, so one isEmpty() test moves the
// caller on to its next choice.
QString NonEmptyEnv(const char* name)
{
    return qEnvironmentVariable(name);
}

enum class PathState { Missing, Present, Failed };

// Whether anything exists at the path; a failed query other than "missing" says why.
PathState QueryPath(const QString& path, QString* why)
{
    std::error_code ec;
    // status() follows symbolic links, so a link whose target is gone counts as missing.
    const fs::file_status status = fs::status(fs::path(Encode(path)), ec);
    if (ec) {
        // Only these two codes mean that nothing is there. A refused access is a failure here,
        // since a settings file may exist behind it.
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
        // Each prefix is tried in turn: for "/a/b" that is "/", "/a" and "/a/b". A folder that
        // already stands answers EEXIST, which the check below accepts.
        current /= part;
        if (::mkdir(current.c_str(), 0700) == 0)
            continue;
        // Kept before stat() runs, because that call may overwrite errno.
        const int err = errno;
        struct stat st {};
        if (err == EEXIST && ::stat(current.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        // EEXIST gets this far when the thing in the way is not a usable folder; it is reported as
        // "not a directory", since "file exists" would not explain the failure.
        why = "could not create folder " + current.string() + ": "
              + std::generic_category().message(err == EEXIST ? ENOTDIR : err);
        return false;
    }
    return true;
}

}  // namespace

void ResetSettingsToLoadDefaults(AppSettings& settings, const AppProfile& profile)
{
    // The assignment below wipes the whole struct, so the path and the messages are carried across
    // it. Everything else, the bundle limits included, falls back to the member defaults.
    const QString path = settings.settingsPath;
    const QStringList warnings = settings.warnings;
    settings = AppSettings{};
    settings.settingsPath = path;
    settings.warnings = warnings;
    settings.solve.ruleProfileId = profile.accountCode + QStringLiteral("_layout_v1");
    settings.solve.searchMode = SearchMode::Balanced;
    // Other edition kinds keep the clearances that SolveOptions starts with.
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
    // An empty code would drop the account level from the path, so a fixed folder name takes its
    // place.
    const QString account = profile.accountCode.isEmpty() ? QStringLiteral("default") : profile.accountCode;
    QString base = SettingsBaseFolder();
    // The base ends in a slash only when it is the root itself; the test avoids a double slash
    // there.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QStringLiteral("Velmar/Halvorsett/") + account + QStringLiteral("/setting.json");
}

namespace {

constexpr const char* kLegacyClearanceKey = "minimumMoldToMoldClearanceMm";

// A string_view need not end in a zero byte, so its length is passed along.
QString KeyText(std::string_view key)
{
    return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
}

// What a refused key leaves in force: the value read before from the file, else its default.
QString UsedInstead(std::string_view key, const SettingsRulesMet& met)
{
    // Keys are remembered by bare name over all scopes. If "Account" gave timeBudgetMs as 5000 and
    // "LayoutSearch" holds a text for it, the warning says that "5000 read before" is used.
    const auto taken = met.taken.find(key);
    return taken == met.taken.end() ? QString() : taken->second + QStringLiteral(" read before");
}

// A value the key cannot take: the key keeps the value it had, the rest of the file is read, and
// the warning names the key, what it holds and what is used instead (empty `used`: its default).
void WarnKey(std::string_view scope, std::string_view key, const char* expected, SettingsRulesMet& met,
             const QString& used)
{
    const std::optional<std::size_t> pos = FindJsonKey(scope, key);
    const QString value = pos ? WidenAscii(JsonValueText(scope, *pos)) : QString();
    // All four texts go into one arg() call: with chained calls, a "%2" inside the file's own
    // value would be taken for a place marker.
    met.warnings << QStringLiteral("setting.json: \"%1\" holds %2; %3 is expected, so %4 is used.")
                        .arg(KeyText(key), value.isEmpty() ? QStringLiteral("nothing") : value,
                             QLatin1String(expected), used.isEmpty() ? QStringLiteral("its default") : used);
}

void WarnKey(std::string_view scope, std::string_view key, const char* expected, SettingsRulesMet& met)
{
    WarnKey(scope, key, expected, met, UsedInstead(key, met));
}

void Take(std::string_view key, const QString& value, SettingsRulesMet& met)
{
    // A later scope overwrites the setting, so its text must replace the earlier one here too.
    met.taken.insert_or_assign(std::string(key), value);
}

// The reads of one key, each turning the reader's errors into the key's warning.
void ReadBool(std::string_view scope, std::string_view key, bool& value, SettingsRulesMet& met)
{
    try {
        // Reading into a copy leaves the setting untouched when the reader throws. The key is
        // looked up afterwards so that an absent one is not recorded as taken.
        bool read = value;
        ReadJsonBool(scope, key, read);
        if (FindJsonKey(scope, key)) {
            value = read;
            Take(key, JsonBoolText(read), met);
        }
    } catch (const SettingsJsonError&) {
        WarnKey(scope, key, "true or false", met);
    }
}

// The bytes of the string value at pos (its opening quote) up to its closing quote.
std::string_view StringValueBytes(std::string_view scope, std::size_t pos)
{
    std::size_t end = pos + 1;
    // A backslash steps over the byte after it, so the escaped quote in "a\"b" does not end the
    // string. The escapes stay in the result undecoded, which does not matter to a UTF-8 check as
    // they are plain ASCII.
    while (end < scope.size() && scope[end] != '"')
        end += scope[end] == '\\' ? 2 : 1;
    // A backslash as the last byte moves end one past the scope; the minimum brings it back.
    return scope.substr(pos + 1, std::min(end, scope.size()) - pos - 1);
}

bool IsValidUtf8(std::string_view bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder does its work only when its result is turned into a QString, so this conversion
    // must come before hasError() is asked.
    [[maybe_unused]] const QString decoded =
        decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

// True only when a value was taken. Callers chain two key names with "||", so the second is tried
// when the first is absent or refused.
bool ReadString(std::string_view scope, std::string_view key, QString& value, SettingsRulesMet& met)
{
    try {
        QString read;
        if (!ReadJsonString(scope, key, read))
            return false;
        // A text saved in another encoding would be taken as mojibake and written back as "?".
        if (!IsValidUtf8(StringValueBytes(scope, *FindJsonKey(scope, key)))) {
            WarnKey(scope, key, "a text in UTF-8", met);
            return false;
        }
        value = read;
        Take(key, QuoteJsonString(read), met);
        return true;
    } catch (const SettingsJsonError&) {
        WarnKey(scope, key, "a text", met);
        return false;
    }
}

bool IsWholeNumberText(std::string_view run)
{
    // The length of an optional sign, 0 or 1. Digits must follow it: "-12" and "7" pass, while "",
    // "-", "12.7" and "5-3" do not.
    const std::size_t digits = !run.empty() && (run[0] == '+' || run[0] == '-') ? 1 : 0;
    return run.size() > digits
           && std::all_of(run.begin() + static_cast<std::ptrdiff_t>(digits), run.end(),
                          [](char c) { return c >= '0' && c <= '9'; });
}

void ReadInt(std::string_view scope, std::string_view key, std::int32_t& value, SettingsRulesMet& met)
{
    const std::optional<std::size_t> pos = FindJsonKey(scope, key);
    // An absent key is no error: the setting stays as it is and no warning is added.
    if (!pos)
        return;
    try {
        // 12.7 read as 12, or 5-3 as 5, would quietly keep a value nobody wrote.
        if (IsWholeNumberText(ScanJsonNumberText(scope, *pos))) {
            ReadJsonInt(scope, key, value);
            Take(key, QString::number(value), met);
            return;
        }
    } catch (const SettingsJsonError&) {
    } catch (const std::out_of_range&) {}
    // Reached by a number that is not whole, by a value of another kind and by one that the reader
    // finds out of range; a single warning covers them all.
    WarnKey(scope, key, "a whole number from -2147483648 to 2147483647", met);
}

// A section or object: a second one of the same name in one scope would be passed over unread.
std::string ReadScope(std::string_view scope, std::string_view key, SettingsRulesMet& met)
{
    try {
        // A repeated section adds to the warnings, and this alone makes LoadSettings treat the
        // file as not fully read and leave it unsaved.
        if (const std::size_t count = CountJsonKey(scope, key); count > 1)
            met.warnings << QStringLiteral("setting.json: \"%1\" appears %2 times; only the first is read.")
                                .arg(KeyText(key))
                                .arg(count);
        return FindJsonScope(scope, key);
    } catch (const SettingsJsonError&) {
        // The empty text given for the value in use makes the warning say "its default". The empty
        // scope returned below is one the section readers skip.
        WarnKey(scope, key, "an object", met, QString());
        return {};
    }
}

// A clearance read into what the Settings tab accepts: a value beyond it would reach the solver
// unchecked, and one of a few billion millimetres overflowed its geometry. `written` is the
// number's text when no length holds it.
Length ClampClearance(std::string_view key, Length read, SettingsRulesMet& met, const QString& written = {})
{
    // With a maximum of 2000000, a read 2500000 (2500 mm) becomes 2000 mm and a negative one
    // becomes 0. The message goes to `clamped`, not to `warnings`, so a clamped value does not
    // stop LoadSettings from migrating or saving.
    const Length value = std::clamp<Length>(read, 0, kClearanceBoxMaximum);
    if (value != read)
        met.clamped << QStringLiteral("setting.json: \"%1\" of %2 mm is outside 0 to %3 mm; %4 mm is used.")
                           .arg(KeyText(key),
                                written.isEmpty() ? FormatLengthText(read, LengthUnit::Millimetre) : written,
                                FormatLengthText(kClearanceBoxMaximum, LengthUnit::Millimetre),
                                FormatLengthText(value, LengthUnit::Millimetre));
    return value;
}

// A clearance key's value: brought into the Settings tab's range (a plain number too large for any
// length included, by its sign); anything but a plain decimal number is the key's warning. `read`
// is the value as written, saturated; false when the key is absent or refused.
bool ReadClearance(std::string_view scope, std::string_view key, Length& value, Length& read,
                   SettingsRulesMet& met)
{
    const std::optional<std::size_t> pos = FindJsonKey(scope, key);
    if (!pos)
        return false;
    // Refused, the key keeps the clearance in force: read before under its own name, taken from the
    // single legacy key, or the default.
    const auto refuse = [&] {
        const auto legacy = met.taken.find(std::string_view(kLegacyClearanceKey));
        QString used = UsedInstead(key, met);
        // Names the legacy key when it is where the value in force came from. With a legacy 300
        // and an unreadable "minMm", the warning says that 300 mm of the legacy key is used. The
        // legacy key itself is excluded, as it cannot stand in for its own bad value.
        if (used.isEmpty() && key != kLegacyClearanceKey && legacy != met.taken.end())
            used = FormatLengthText(value, LengthUnit::Millimetre) + QStringLiteral(" mm of \"")
                   + QLatin1String(kLegacyClearanceKey) + QLatin1Char('"');
        WarnKey(scope, key, "a length in millimetres", met, used);
        return false;
    };
    std::string run;
    try {
        run = ScanJsonNumberText(scope, *pos);
    } catch (const SettingsJsonError&) {
        return refuse();
    }
    const QString text = WidenAscii(run);
    if (ParseLengthText(text, LengthUnit::Millimetre, read)) {
        value = ClampClearance(key, read, met);
        Take(key, FormatLengthText(value, LengthUnit::Millimetre) + QStringLiteral(" mm"), met);
        return true;
    }
    // The length parser refused the text, which may be because it is too large or because it is no
    // plain number. Splitting at the point tells them apart: "99999999999999999999.5" has digits
    // on both sides, whereas "1e5" has a letter and is refused. Without a point, substr(0, npos)
    // takes the whole text.
    const std::size_t point = run.find('.');
    const bool plain = IsWholeNumberText(run.substr(0, point))
                       && (point == std::string::npos || IsWholeNumberText(run.substr(point + 1)));
    if (!plain)
        return refuse();
    // Saturating by sign lets the clamp choose the end of the range: 0 for a negative number, the
    // maximum for a positive one. Neither extreme equals 0 or the old default, so such a value
    // never sets off the migration in LoadSettings.
    read = run.starts_with('-') ? std::numeric_limits<Length>::min() : std::numeric_limits<Length>::max();
    value = ClampClearance(key, read, met, text);
    Take(key, FormatLengthText(value, LengthUnit::Millimetre) + QStringLiteral(" mm"), met);
    return true;
}

}  // namespace

void ReadLayoutRulesJson(SolveOptions& o, std::string_view scope, SettingsRulesMet& met)
{
    if (scope.empty())
        return;
    SettingsRulesMet& w = met;
    QString id;
    // "layoutRuleProfile" is the name under which ComposeSettingsJson writes the profile in the
    // "Account" section; "id" goes first when both are there.
    if (ReadString(scope, "id", id, w) || ReadString(scope, "layoutRuleProfile", id, w))
        o.ruleProfileId = id;
    ReadBool(scope, "qRequireEnvelope", o.qRequireEnvelope, w);
    ReadBool(scope, "qUseCenterDeadHeight", o.qUseCenterDeadHeight, w);
    ReadBool(scope, "qAllowOverhangWithinEnvelope", o.qAllowOverhangWithinEnvelope, w);
    ReadBool(scope, "qRespectPlacementConstraints", o.qRespectPlacementConstraints, w);
    ReadBool(scope, "qUseOffsetArmRiser", o.qUseOffsetArmRiser, w);
    ReadBool(scope, "qAllowInstalledMove", o.qAllowInstalledMove, w);
    ReadInt(scope, "placedCountWeight", o.placedCountWeight, w);
    ReadInt(scope, "spiderUtilizationWeight", o.spiderUtilizationWeight, w);
    ReadInt(scope, "axisBalanceObjectiveWeight", o.axisBalanceObjectiveWeight, w);
    ReadInt(scope, "balanceWeightPenaltyWeight", o.balanceWeightPenaltyWeight, w);
    ReadInt(scope, "spacingWeight", o.spacingWeight, w);

    // The legacy key must be read before the object: it sets minimum and target to one value, and
    // the object's own keys then override it. Read the other way round, it would flatten the pair.
    Length legacy = 0;
    Length legacyRead = 0;
    if (ReadClearance(scope, kLegacyClearanceKey, legacy, legacyRead, met)) {
        SetEffectiveClearances(o, legacy, legacy);
        met.legacyClearance = true;
        // This is the value as written, not the clamped one. A negative number is used as 0 but
        // kept negative here, so LoadSettings does not mistake it for the 0 that it migrates.
        met.legacyValue = legacyRead;
    }
    const std::string object = ReadScope(scope, "moldToMoldClearance", w);
    if (!object.empty()) {
        // Starting from the clearances in force means that an object holding only one of the two
        // keys leaves the other as it was.
        EffectiveClearance read = EffectiveClearances(o);
        // Required by ReadClearance but not used afterwards; only the legacy key's written value
        // matters later.
        Length written = 0;
        ReadClearance(object, "minMm", read.minimum, written, met);
        ReadClearance(object, "targetMm", read.target, written, met);
        SetEffectiveClearances(o, read.minimum, read.target);
        // Set even when both of the object's keys were refused: the object being there already
        // shows that the file is not of the old single-value form.
        met.clearanceObject = true;
    }
}

void ReadLayoutSearchJson(SolveOptions& o, std::string_view scope, SettingsRulesMet& w)
{
    if (scope.empty())
        return;
    QString mode;
    if (ReadString(scope, "mode", mode, w) || ReadString(scope, "searchMode", mode, w))
        o.searchMode = ParseSearchMode(mode);
    // The numbers are stored as read, without a lower limit here; LoadSettings calls
    // ApplySearchModeFloors once all scopes are done, when the mode is final.
    ReadInt(scope, "timeBudgetMs", o.timeBudgetMs, w);
    ReadInt(scope, "maxSequenceVariants", o.maxSequenceVariants, w);
    ReadInt(scope, "randomSeed", o.randomSeed, w);
    ReadBool(scope, "qDeterministic", o.qDeterministic, w);
    ReadBool(scope, "qUseGreedy", o.qUseGreedy, w);
    ReadBool(scope, "qUseSequenceVns", o.qUseSequenceVns, w);
    ReadBool(scope, "qUseEvolutionaryDecoder", o.qUseEvolutionaryDecoder, w);
    ReadBool(scope, "qUsePolarRings", o.qUsePolarRings, w);
}

void ReadBundleRetentionJson(BundleRetention& retention, std::string_view scope, SettingsRulesMet& w)
{
    // An absent section arrives as an empty scope, so the retention defaults stay in force.
    if (scope.empty())
        return;
    ReadBool(scope, "qRemoveOldBundles", retention.qRemoveOldBundles, w);
    ReadInt(scope, "keepBundleCount", retention.keepBundleCount, w);
    ReadInt(scope, "keepTotalMb", retention.keepTotalMb, w);
}

// Flags and weights are added by separate functions because ComposeSettingsJson puts the clearance
// members between them. Each returns the object it was given, so calls can be chained.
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

// These names are the ones ReadLayoutSearchJson looks for. A member renamed or added on one side
// only would be written but not read back, or the reverse.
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
    // Inner objects are turned into text first and then added as values, so the depth passed to
    // section() must match the level at which each will stand: 1 for a section, 2 for the
    // clearance object.
    const QString account =
        section(1)
            .Add("layoutRuleProfile", QString::fromStdString(EscapeSettingsJson(o.ruleProfileId)))
            .Text();
    const QString ui = section(1).AddBool("qUseInches", s.qUseInches).Text();
    JsonObjectText rules = section(1);
    // The old single key is written beside the object and holds the target. At 150/300 mm the file
    // has minMm 150, targetMm 300 and the old key at 300. Loading it reads the old key first and
    // then the object, whose presence also bars the migration that a lone 300 would start.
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
    // The reset below carries path and warnings over, so those of an earlier load have to be
    // cleared first.
    settings.settingsPath.clear();
    settings.warnings.clear();
    ResetSettingsToLoadDefaults(settings, profile);
    settings.settingsPath = SettingsFilePath(profile);
    const QString olderPath =
        profile.dataFolder.isEmpty() ? QString() : profile.dataFolder + QStringLiteral("/setting.json");

    // The only failure that ends the load. It comes after the reset, so the settings then hold the
    // defaults and the path.
    const PathState newState = QueryPath(settings.settingsPath, fatalError);
    if (newState == PathState::Failed)
        return false;
    const bool newExists = newState == PathState::Present;
    QString readPath = settings.settingsPath;
    bool readExists = newExists;
    // The older file counts only while the new one is missing; once the new one exists, later
    // changes to the older file have no effect.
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
        std::string text;
        platform::FileReadFailure failure = platform::FileReadFailure::None;
        if (!platform::ReadRegularFile(Encode(readPath), text, kMaxSettingsFileBytes, nullptr, &failure)) {
            settings.warnings << kLoadPrefix
                                     + (failure == platform::FileReadFailure::NotRegular
                                            ? QStringLiteral("setting.json is not a regular file")
                                        : failure == platform::FileReadFailure::TooLarge
                                            ? QStringLiteral("setting.json is larger than 1 MiB")
                                            : QStringLiteral("could not open setting.json"));
            // A failed read blocks both the migration and the automatic save further down, so the
            // file on disk is not replaced by defaults.
            readFailed = true;
        } else if (!IsOneJsonObject(text)) {
            // Binary garbage or a cut-off file: no value of it can be trusted.
            settings.warnings << kLoadPrefix
                                     + QStringLiteral(
                                         "setting.json holds no JSON object; the defaults are used");
            readFailed = true;
        } else {
            SettingsRulesMet& w = met;
            const std::string ui = ReadScope(text, "UI", w);
            if (!ui.empty())
                ReadBool(ui, "qUseInches", settings.qUseInches, w);
            // "Account" may hold rule and search keys as well and is read first, so the dedicated
            // sections win: timeBudgetMs 5000 here and 8000 in "LayoutSearch" gives 8000.
            const std::string account = ReadScope(text, "Account", w);
            ReadLayoutRulesJson(settings.solve, account, met);
            ReadLayoutSearchJson(settings.solve, account, w);
            ReadLayoutRulesJson(settings.solve, ReadScope(text, "LayoutRules", w), met);
            ReadLayoutSearchJson(settings.solve, ReadScope(text, "LayoutSearch", w), w);
            ReadBundleRetentionJson(settings.bundles, ReadScope(text, "SessionBundles", w), w);
            // A value the file holds wrongly is not to be replaced by its default without the user's word.
            readFailed = !w.warnings.isEmpty();
        }
    }

    settings.warnings << met.warnings << met.clamped;
    bool saveNeeded = false;
    // The migration needs all four: the edition with its own clearance defaults, a file read
    // without warnings, the legacy key and no clearance object. Without the last condition, a pair
    // the user had chosen could be overwritten.
    if (EditionUsesClearanceDefaults(profile.editionKind) && !readFailed && met.legacyClearance
        && !met.clearanceObject) {
        if (met.legacyValue == 0) {
            settings.solve.clearanceMin = kDefaultClearanceMin;
            settings.solve.clearanceTarget = kDefaultClearanceTarget;
            settings.warnings << QStringLiteral(
                "Old local setting.json had legacy mold-to-mold clearance 0; migrated to 150/300 mm.");
            saveNeeded = true;
        } else if (met.legacyValue == kLegacyDefaultClearance) {
            // A lone legacy 300 had set both clearances to 300 mm. The target stays and the
            // minimum drops to 150 mm, without a message to the user.
            settings.solve.clearanceMin = kDefaultClearanceMin;
            settings.solve.clearanceTarget = kDefaultClearanceTarget;
            saveNeeded = true;
        }
    }

    // Runs before the save, so a file written below already holds the raised values.
    ApplySearchModeFloors(settings.solve);

    // A half-read older file must not become the new file: the rest of its values would be lost.
    if (!newExists)
        saveNeeded = !readFailed;
    if (saveNeeded) {
        QString error;
        // A failed save does not fail the load: the settings in memory are usable, and the cause
        // joins the warnings.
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
            // The message holds the folder's name in file-system bytes, so it goes back through
            // the file-name decoding.
            error = kSavePrefix + Decode(why);
            return false;
        }
        // The whole text is composed before a file is opened, so an exception here leaves the
        // previous file as it was.
        const std::string text = ComposeSettingsJson(settings);
        // The temporary file stands beside the target and thus on the same file system, which a
        // replacement by rename needs. Process and thread ids keep two writers apart, as in
        // "setting.json.tmp.1200.1203".
        const std::string temp =
            target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(::gettid());
        // The name carries this thread's own ids: what stands there is a crashed run's leftover.
        ::unlink(temp.c_str());
        platform::AtomicWriteFailure failure = platform::AtomicWriteFailure::None;
        if (!platform::WriteFileAtomically(target, temp, text, nullptr, &failure)) {
            // The wording for any failure other than the two told apart below.
            const char* message = "could not finish writing setting.json";
            if (failure == platform::AtomicWriteFailure::CreateTemporary)
                message = "could not write setting.json";
            else if (failure == platform::AtomicWriteFailure::ReplaceTarget)
                message = "could not replace setting.json";
            error = kSavePrefix + QString::fromLatin1(message);
            return false;
        }
    } catch (const std::exception& e) {
        // Exceptions, a lack of memory included, become an error text, so LoadSettings can treat a
        // failed save as a mere warning.
        error = kSavePrefix + WidenAscii(e.what());
        return false;
    }
    return true;
}

void CopySettingsToSolveOptions(const AppSettings& settings, SolveOptions& options)
{
    // The whole struct is copied, so a new option is carried along without a change here. A new
    // member that is not a setting has to be kept aside like these two, both here and in
    // CopySolveOptionsToSettings.
    const UiLanguage language = options.qCn;
    const MasterdataCatalog* catalog = options.catalog;
    options = settings.solve;
    options.qCn = language;
    options.catalog = catalog;
}

void CopySolveOptionsToSettings(const SolveOptions& options, AppSettings& settings)
{
    // The same exchange the other way: a page's language and catalog pointer must not end up in
    // the stored settings, whose equality test covers the solve options too.
    const UiLanguage language = settings.solve.qCn;
    const MasterdataCatalog* catalog = settings.solve.catalog;
    settings.solve = options;
    settings.solve.qCn = language;
    settings.solve.catalog = catalog;
}
