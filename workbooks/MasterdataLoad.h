#pragma once
// Finding the plant's masterdata workbook and importing it at start-up.

#include "model/UiLanguage.h"
#include "workbooks/MasterData.h"

#include <QString>

// Imports the configured workbook (the profile's masterdata path) when one is configured, whether
// or not the file exists; otherwise the one FindMasterdataWorkbook finds from `searchFolder`
// (empty: the current working directory). Messages are in the language.
MasterData LoadMasterdata(const QString& configuredPath, const QString& searchFolder = QString(),
                          UiLanguage language = UiLanguage::Chinese);

// Product sheet, equipment sheet, then the mold colours (which may write back). Never fails as
// a whole: whatever was read comes back with the messages.
MasterData ImportMasterdataWorkbook(const QString& path, UiLanguage language = UiLanguage::Chinese);

// The first ".xlsx" file (by name, case-sensitive) of the nearest folder, from `folder` upwards,
// that is neither an office lock file nor a layout workbook; empty when none. An empty folder
// means the current working directory, a file its folder.
QString FindMasterdataWorkbook(const QString& folder);

// True when the workbook at `path` opens and has a sheet "Data" whose A1 holds a layout marker.
bool IsLayoutWorkbookFile(const QString& path);
