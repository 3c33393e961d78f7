#include "session/BundleFiles.h"

#include "model/JsonText.h"
#include "model/Length.h"

#include <algorithm>

namespace {

QString Bool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString Millimetres(Length value)
{
    return FormatLengthText(value, LengthUnit::Millimetre);
}

QString Member(const QString& key, const QString& value)
{
    return QStringLiteral("  ") + QuoteJsonString(key) + QStringLiteral(": ") + value;
}

// The pretty layout both files share: one member per line, two blanks in, commas between.
QString JoinMembers(const QStringList& members)
{
    return QStringLiteral("{\n") + members.join(QStringLiteral(",\n")) + QStringLiteral("\n}\n");
}

QString EntryList(const QString& key, const std::vector<BundleFileEntry>& entries)
{
    QString text = QStringLiteral("  ") + QuoteJsonString(key) + QStringLiteral(": [\n");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        text += QStringLiteral("    ") + BundleEntryJson(entries[i]);
        text += i + 1 < entries.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
    }
    return text + QStringLiteral("  ]");
}

}  // namespace

void ResetSessionState(SessionState& state)
{
    state = SessionState{};
}

QString SplitCopyStem(const QString& fileName, QString& extension)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0 || fileName == QStringLiteral("..")) {
        extension.clear();
        return fileName;
    }
    extension = fileName.mid(dot);
    return fileName.left(dot);
}

QString BundleEntryJson(const BundleFileEntry& e)
{
    QStringList members;
    const auto add = [&members](const char* key, const QString& value) {
        members << QuoteJsonString(QString::fromLatin1(key)) + QStringLiteral(": ") + value;
    };
    add("kind", QuoteJsonString(e.kind));
    add("originalPath", QuoteJsonString(e.originalPath));
    add("bundlePath", QuoteJsonString(e.bundlePath));
    add("copiedAt", QuoteJsonString(e.copiedAt));
    add("sizeBytes", QString::number(e.sizeBytes));
    add("lastWriteTicks", QString::number(e.lastWriteTicks));
    if (!e.sourceSha256.isEmpty())
        add("sourceSha256", QuoteJsonString(e.sourceSha256));
    if (!e.sha256.isEmpty())
        add("sha256", QuoteJsonString(e.sha256));
    if (e.hashError)
        add("hashError", QStringLiteral("true"));
    if (e.hashMismatch)
        add("hashMismatch", QStringLiteral("true"));
    return u'{' + members.join(QStringLiteral(", ")) + u'}';
}

QString LayoutRuleProfileJson(const SolveOptions& s)
{
    const EffectiveClearance clearance = EffectiveClearances(s);
    QString json = QStringLiteral("{\"id\":") + QuoteJsonString(s.ruleProfileId);
    json += QStringLiteral(",\"qRequireEnvelope\":") + Bool(s.qRequireEnvelope);
    json += QStringLiteral(",\"qUseCenterDeadHeight\":") + Bool(s.qUseCenterDeadHeight);
    json += QStringLiteral(",\"qAllowOverhangWithinEnvelope\":") + Bool(s.qAllowOverhangWithinEnvelope);
    json += QStringLiteral(",\"qRespectPlacementConstraints\":") + Bool(s.qRespectPlacementConstraints);
    json += QStringLiteral(",\"qUseOffsetArmRiser\":") + Bool(s.qUseOffsetArmRiser);
    json += QStringLiteral(",\"qAllowInstalledMove\":") + Bool(s.qAllowInstalledMove);
    json += QStringLiteral(",\"placedCountWeight\":") + QString::number(s.placedCountWeight);
    json += QStringLiteral(",\"spiderUtilizationWeight\":") + QString::number(s.spiderUtilizationWeight);
    json +=
        QStringLiteral(",\"axisBalanceObjectiveWeight\":") + QString::number(s.axisBalanceObjectiveWeight);
    json +=
        QStringLiteral(",\"balanceWeightPenaltyWeight\":") + QString::number(s.balanceWeightPenaltyWeight);
    json += QStringLiteral(",\"spacingWeight\":") + QString::number(s.spacingWeight);
    json += QStringLiteral(",\"moldToMoldClearance\":{\"minMm\":") + Millimetres(clearance.minimum);
    json += QStringLiteral(",\"targetMm\":") + Millimetres(clearance.target);
    json += QStringLiteral("},\"minimumMoldToMoldClearanceMm\":") + Millimetres(clearance.target) + u'}';
    return json;
}

QString LayoutSearchProfileJson(const SolveOptions& s)
{
    QString json = QStringLiteral("{\"mode\":") + QuoteJsonString(SearchModeName(s.searchMode));
    json += QStringLiteral(",\"timeBudgetMs\":") + QString::number(s.timeBudgetMs);
    json += QStringLiteral(",\"maxSequenceVariants\":") + QString::number(s.maxSequenceVariants);
    json += QStringLiteral(",\"randomSeed\":") + QString::number(s.randomSeed);
    json += QStringLiteral(",\"qDeterministic\":") + Bool(s.qDeterministic);
    json += QStringLiteral(",\"qUseGreedy\":") + Bool(s.qUseGreedy);
    json += QStringLiteral(",\"qUseSequenceVns\":") + Bool(s.qUseSequenceVns);
    json += QStringLiteral(",\"qUseEvolutionaryDecoder\":") + Bool(s.qUseEvolutionaryDecoder);
    json += QStringLiteral(",\"qUsePolarRings\":") + Bool(s.qUsePolarRings) + u'}';
    return json;
}

QString ComposeSessionSnapshot(const SessionState& state, const SnapshotInputs& in)
{
    QStringList warnings;
    for (const QString& warning : in.settings.warnings)
        warnings << QuoteJsonString(warning);
    const QString account =
        QStringLiteral("{\"id\": ") + QuoteJsonString(in.profile.accountCode)
        + QStringLiteral(", \"version\": ") + QuoteJsonString(in.profile.versionLabel)
        + QStringLiteral(", \"language\": ")
        + QuoteJsonString(in.profile.language == UiLanguage::Chinese ? QStringLiteral("cn")
                                                                     : QStringLiteral("en"))
        + u'}';
    return JoinMembers({
        Member(QStringLiteral("bundleVersion"), QuoteJsonString(QString::fromLatin1(kBundleVersion))),
        Member(QStringLiteral("appTitle"), QuoteJsonString(state.appTitle)),
        Member(QStringLiteral("sessionId"), QuoteJsonString(state.sessionId)),
        Member(QStringLiteral("sourceType"), QuoteJsonString(state.sourceType)),
        Member(QStringLiteral("sourceFile"), QuoteJsonString(state.sourceFile)),
        Member(QStringLiteral("captureShots"), Bool(state.captureShots)),
        Member(QStringLiteral("commandLine"), QuoteJsonString(in.commandLine)),
        Member(QStringLiteral("buildInfo"), state.buildInfo),
        Member(QStringLiteral("account"), account),
        Member(QStringLiteral("settingsPath"), QuoteJsonString(in.settings.settingsPath)),
        Member(QStringLiteral("layoutRuleProfile"), LayoutRuleProfileJson(in.settings.solve)),
        Member(QStringLiteral("layoutSearchProfile"), LayoutSearchProfileJson(in.settings.solve)),
        Member(QStringLiteral("warnings"), u'[' + warnings.join(u',') + u']'),
    });
}

QString ComposeBundleManifest(const SessionState& state, const QString& settingsSha256)
{
    const auto text = [](const QString& value) { return QuoteJsonString(value); };
    QStringList members{
        Member(QStringLiteral("bundleVersion"), text(QString::fromLatin1(kBundleVersion))),
        Member(QStringLiteral("sessionId"), text(state.sessionId)),
        Member(QStringLiteral("createdAt"), text(state.createdAt)),
        Member(QStringLiteral("closedAt"), text(state.closedAt)),
        Member(QStringLiteral("appTitle"), text(state.appTitle)),
        Member(QStringLiteral("sourceType"), text(state.sourceType)),
        Member(QStringLiteral("sourceFile"), text(state.sourceFile)),
        Member(QStringLiteral("sessionStatus"),
               text(state.closedAt.isEmpty() ? QStringLiteral("open") : QStringLiteral("ended"))),
        Member(QStringLiteral("buildInfo"),
               state.buildInfo.isEmpty() ? QStringLiteral("{}") : state.buildInfo),
        Member(QStringLiteral("captureShots"), Bool(state.captureShots)),
        Member(QStringLiteral("stepCount"), QString::number(state.stepCount)),
        Member(QStringLiteral("paths"),
               QStringLiteral("{\n    \"replayLog\": \"replay_log.txt\",\n    \"debugLog\": \"debug.log\",\n"
                              "    \"settings\": \"setting.json\",\n    \"shots\": \"shots\"\n  }")),
    };
    if (!settingsSha256.isEmpty())
        members << Member(QStringLiteral("settingsSha256"), text(settingsSha256));
    members << Member(QStringLiteral("displayEnv"),
                      state.displayEnv.isEmpty() ? QStringLiteral("{}") : state.displayEnv);
    members << EntryList(QStringLiteral("inputs"), state.inputs);
    members << EntryList(QStringLiteral("outputs"), state.outputs);
    return JoinMembers(members);
}

QString JoinCommandLine(const QStringList& arguments)
{
    QStringList parts;
    for (const QString& argument : arguments) {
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
