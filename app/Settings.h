#pragma once
// The user's settings: display unit, layout rules and search options, kept in setting.json
// under the local application data folder.

#include "app/AppProfile.h"
#include "model/JsonText.h"
#include "model/Length.h"
#include "model/SolveOptions.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// How many old session bundles start-up keeps in the folder it makes its bundle in ("SessionBundles"
// in the file): the newest keepBundleCount and, newest first, no more than keepTotalMb megabytes
// (MiB) in all; a limit below 1 is not applied, and qRemoveOldBundles false keeps everything.
struct BundleRetention {
    bool qRemoveOldBundles = true;
    std::int32_t keepBundleCount = 100;
    std::int32_t keepTotalMb = 2048;

    bool operator==(const BundleRetention&) const = default;
};

struct AppSettings {
    QString settingsPath;
    bool qUseInches = false;  // the display unit as the settings file keeps it
    // The rule and search values; the language and catalog are not settings and stay default.
    SolveOptions solve;
    BundleRetention bundles;
    QStringList warnings;  // messages of the last load and its automatic save

    LengthUnit DisplayUnit() const { return qUseInches ? LengthUnit::Inch : LengthUnit::Millimetre; }

    bool operator==(const AppSettings&) const = default;
};

// The largest clearance the Settings tab's boxes take; setting.json is read into the same range.
inline constexpr Length kClearanceBoxMaximum = 2000000;

// What the rules reader met over all scopes of one load.
struct SettingsRulesMet {
    bool legacyClearance = false;
    bool clearanceObject = false;
    Length legacyValue = 0;
    QStringList clamped;  // a warning per clearance brought into 0 to kClearanceBoxMaximum
    QStringList warnings;  // a warning per key whose value could not be taken, naming the key
    // Each key taken so far, with its value as read: a later value it cannot take leaves this one.
    std::map<std::string, QString, std::less<>> taken;
};

// Resets every rule and search value and qUseInches to the load defaults of the profile
// (before the search-mode floors).
void ResetSettingsToLoadDefaults(AppSettings& settings, const AppProfile& profile);

// The folder under which "Velmar/Halvorsett/<account>" lives: LOCALAPPDATA when set and not
// empty, else $XDG_DATA_HOME, else $HOME/.local/share, else the temporary folder.
QString SettingsBaseFolder();
QString SettingsFilePath(const AppProfile& profile);

// These read only the keys present in the scope; an empty scope does nothing. A value a key cannot
// take (another kind, a number outside its range or not whole, a text that is not UTF-8) leaves that
// key as it was and adds a warning naming it and what is used instead ("setting.json: "<key>" holds
// <value>; <what> is expected, so its default is used." or "..., so <value> read before is used.",
// a clearance also "..., so 300 mm of "minimumMoldToMoldClearanceMm" is used."); the other keys are
// read.
void ReadLayoutRulesJson(SolveOptions& options, std::string_view scope, SettingsRulesMet& met);
void ReadLayoutSearchJson(SolveOptions& options, std::string_view scope, SettingsRulesMet& met);
// The "SessionBundles" scope.
void ReadBundleRetentionJson(BundleRetention& retention, std::string_view scope, SettingsRulesMet& met);

// The members that setting.json and the session's snapshot of it write alike, in that order.
JsonObjectText& AddLayoutRuleFlags(JsonObjectText& object, const SolveOptions& options);
JsonObjectText& AddLayoutRuleWeights(JsonObjectText& object, const SolveOptions& options);
JsonObjectText& AddLayoutSearchMembers(JsonObjectText& object, const SolveOptions& options);

// The whole file text as written by SaveSettings (ASCII, 42 lines, LF).
std::string ComposeSettingsJson(const AppSettings& settings);

// Loads settings from the profile's settings file (or the older one in the data folder).
// Read and save problems become warnings. False (with a reason) only when a file-system query
// while locating the files failed for another reason than a missing file; that ends start-up.
bool LoadSettings(AppSettings& settings, const AppProfile& profile, QString* fatalError = nullptr);

// Writes the file atomically. False with "Settings path is empty." or
// "Could not save setting.json: <cause>"; the previous file is then unchanged.
bool SaveSettings(const AppSettings& settings, QString& error);

// The rule and search values every layout page copies; qCn and catalog of the target are kept.
void CopySettingsToSolveOptions(const AppSettings& settings, SolveOptions& options);
void CopySolveOptionsToSettings(const SolveOptions& options, AppSettings& settings);
