#pragma once
// Who the program runs for and where its data lies; built once at start-up and handed on as a value.

#include "model/UiLanguage.h"

#include <QString>

#include <cstdint>

// The edition kind this program was built as (0 or 2).
inline constexpr std::int32_t kBuildEditionKind = HV_EDITION_KIND;

struct AppProfile {
    std::int32_t editionKind = 0;
    UiLanguage language = UiLanguage::English;
    QString accountCode;
    QString editionNameZh;
    QString editionCodeUpper;
    QString versionLabel;
    QString windowCaption;
    QString dataFolder;
    QString masterdataPath;
};

// Values that depend on the edition kind.
QString EditionVersionLabel(std::int32_t editionKind);
bool EditionUsesClearanceDefaults(std::int32_t editionKind);  // also the legacy clearance migration

// "Halvorsett-<zh name>版 <version>" for Chinese, "Halvorsett <CODE> <version>" for English.
QString BuildWindowCaption(const AppProfile& profile);

// Searches <dir>/data/<accountCode> from startDir upwards to the root; the nearest folder wins.
// A candidate that is missing, not a folder, unreadable or otherwise inaccessible is passed over.
// Without a find, folder is startDir/data/<accountCode>. False only when a query failed for
// another reason (the folder is then that fallback and error says why).
bool FindAccountDataFolder(const QString& startDir, const QString& accountCode, QString& folder,
                           QString* error = nullptr);

// Fills every field; the data folder is searched from the current working directory.
// False (with a reason) only when a file-system query failed, which must end the start-up.
bool BuildAppProfile(AppProfile& profile, std::int32_t editionKind, UiLanguage language,
                     QString* error = nullptr);
