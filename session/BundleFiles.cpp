/*
 * Builds the JSON texts of a session bundle from the session's records and settings, and the small
 * text rules that go with them: splitting a file name and joining a command line. Nothing here
 * touches the disk; each function returns a string and leaves its input alone, except
 * ResetSessionState, which clears the record it is given. Nested objects and arrays are composed
 * to text first and then put into the outer object with Add as ready JSON, while plain text goes
 * through AddString. The snapshot combines the session state with profile and settings, whereas
 * the manifest needs only the state and a digest.
 */
#include "session/BundleFiles.h"

#include "model/JsonText.h"
#include "model/Length.h"

#include <algorithm>

namespace {

// The bundle's two files: one member a line, two blanks in, a line feed after the closing brace.
JsonObjectText BundleFileObject()
{
    return JsonObjectText(JsonLayout::Indented);
}

QString FileText(const JsonObjectText& object)
{
    return object.Text() + u'\n';
}

QString EntryList(const std::vector<BundleFileEntry>& entries)
{
    // The depth of 1 matches the list's place as a direct member of the manifest object, as for
    // the paths object below.
    JsonArrayText list(JsonLayout::Indented, 1);
    for (const BundleFileEntry& entry : entries)
        list.Add(BundleEntryJson(entry));
    return list.Text();
}

}  // namespace

void ResetSessionState(SessionState& state)
{
    // Assigning a fresh value resets every member to its default initializer, so a member added to
    // SessionState later is covered without a change here.
    state = SessionState{};
}

// Cuts the name at its last dot, the dot going with the extension: "plan.v2.xlsx" gives "plan.v2"
// and ".xlsx". Joining both parts always gives the name back, which PickBundleCopyName relies on
// when it puts a number between them.
QString SplitCopyStem(const QString& fileName, QString& extension)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A name without a dot (-1) or with only a leading one (0, as in ".profile") is all stem, so a
    // numbered copy becomes ".profile_2". The name ".." has its last dot at 1 and needs its own
    // test.
    if (dot <= 0 || fileName == QStringLiteral("..")) {
        extension.clear();
        return fileName;
    }
    extension = fileName.mid(dot);
    return fileName.left(dot);
}

QString BundleEntryJson(const BundleFileEntry& e)
{
    JsonObjectText entry(JsonLayout::Spaced);
    entry.AddString("kind", e.kind)
        .AddString("originalPath", e.originalPath)
        .AddString("bundlePath", e.bundlePath)
        .AddString("copiedAt", e.copiedAt)
        .Add("sizeBytes", e.sizeBytes)
        .Add("lastWriteTicks", e.lastWriteTicks);
    // The digests and error flags below are written only when they carry something, so a reader
    // must take a missing flag as false and a missing digest as not available.
    if (!e.sourceSha256.isEmpty())
        entry.AddString("sourceSha256", e.sourceSha256);
    if (!e.sha256.isEmpty())
        entry.AddString("sha256", e.sha256);
    if (e.hashError)
        entry.AddBool("hashError", true);
    if (e.hashMismatch)
        entry.AddBool("hashMismatch", true);
    return entry.Text();
}

QString LayoutRuleProfileJson(const SolveOptions& s)
{
    // The clearances written are the ones EffectiveClearances derives from the options, not option
    // fields copied directly.
    const EffectiveClearance clearance = EffectiveClearances(s);
    JsonObjectText profile;
    AddLayoutRuleFlags(profile.AddString("id", s.ruleProfileId), s);
    AddLayoutRuleWeights(profile, s)
        .Add("moldToMoldClearance", JsonObjectText()
                                        .Add("minMm", MillimetreText(clearance.minimum))
                                        .Add("targetMm", MillimetreText(clearance.target))
                                        .Text())
        .Add("minimumMoldToMoldClearanceMm", MillimetreText(clearance.target));
    return profile.Text();
}

QString LayoutSearchProfileJson(const SolveOptions& s)
{
    JsonObjectText profile;
    return AddLayoutSearchMembers(profile, s).Text();
}

QString ComposeSessionSnapshot(const SessionState& state, const SnapshotInputs& in)
{
    // Add takes finished JSON, so each warning is quoted first; without that, a warning text would
    // stand bare in the array.
    JsonArrayText warnings;
    for (const QString& warning : in.settings.warnings)
        warnings.Add(QuoteJsonString(warning));
    // Every language other than Chinese is recorded as "en".
    const QString language =
        in.profile.language == UiLanguage::Chinese ? QStringLiteral("cn") : QStringLiteral("en");
    const QString account = JsonObjectText(JsonLayout::Spaced)
                                .AddString("id", in.profile.accountCode)
                                .AddString("version", in.profile.versionLabel)
                                .AddString("language", language)
                                .Text();
    return FileText(BundleFileObject()
                        .AddString("bundleVersion", QString::fromLatin1(kBundleVersion))
                        .AddString("appTitle", state.appTitle)
                        .AddString("sessionId", state.sessionId)
                        .AddString("sourceType", state.sourceType)
                        .AddString("sourceFile", state.sourceFile)
                        .AddBool("captureShots", state.captureShots)
                        .AddString("commandLine", in.commandLine)
                        .Add("buildInfo", state.buildInfo)
                        .Add("account", account)
                        .AddString("settingsPath", in.settings.settingsPath)
                        .Add("layoutRuleProfile", LayoutRuleProfileJson(in.settings.solve))
                        .Add("layoutSearchProfile", LayoutSearchProfileJson(in.settings.solve))
                        .Add("warnings", warnings.Text()));
}

QString ComposeBundleManifest(const SessionState& state, const QString& settingsSha256)
{
    const QString paths = JsonObjectText(JsonLayout::Indented, 1)
                              .AddString("replayLog", kReplayLogFileName)
                              .AddString("debugLog", kDebugLogFileName)
                              .AddString("settings", kSnapshotFileName)
                              .AddString("shots", kShotsFolderName)
                              .Text();
    JsonObjectText manifest = BundleFileObject();
    // The status follows from closedAt alone: a manifest written while it is empty says "open", so
    // a run that stops before it is set leaves "open" behind. An empty buildInfo becomes an empty
    // object, because Add needs a JSON value.
    manifest.AddString("bundleVersion", QString::fromLatin1(kBundleVersion))
        .AddString("sessionId", state.sessionId)
        .AddString("createdAt", state.createdAt)
        .AddString("closedAt", state.closedAt)
        .AddString("appTitle", state.appTitle)
        .AddString("sourceType", state.sourceType)
        .AddString("sourceFile", state.sourceFile)
        .AddString("sessionStatus",
                   state.closedAt.isEmpty() ? QStringLiteral("open") : QStringLiteral("ended"))
        .Add("buildInfo", state.buildInfo.isEmpty() ? QStringLiteral("{}") : state.buildInfo)
        .AddBool("captureShots", state.captureShots)
        .Add("stepCount", state.stepCount)
        .Add("paths", paths);
    // Left out when the caller has no digest of the snapshot, rather than written as an empty
    // string.
    if (!settingsSha256.isEmpty())
        manifest.AddString("settingsSha256", settingsSha256);
    manifest.Add("displayEnv", state.displayEnv.isEmpty() ? QStringLiteral("{}") : state.displayEnv)
        .Add("inputs", EntryList(state.inputs))
        .Add("outputs", EntryList(state.outputs));
    return FileText(manifest);
}

QString JoinCommandLine(const QStringList& arguments)
{
    QStringList parts;
    for (const QString& argument : arguments) {
        // An empty argument is quoted as well, since it would otherwise vanish between two blanks:
        // the arguments open, an empty one and a b become open "" "a b".
        if (argument.contains(u' ') || argument.contains(u'\t') || argument.contains(u'"')
            || argument.isEmpty()) {
            QString quoted = argument;
            quoted.replace(QStringLiteral("\""), QStringLiteral("\\\""));
            parts << u'"' + quoted + u'"';
        } else {
            parts << argument;
        }
    }
    return parts.join(u' ');
}
