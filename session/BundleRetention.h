#pragma once
// Old session bundles removed at start-up, so that a bundle per run (screenshots and workbook copies
// included) cannot fill the disk: the newest are kept up to a count and a total size.

#include "app/Settings.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// "<yyyyMMdd_hhmmss_zzz>_日志", or with "_<n>" before "_日志" as a second bundle of one millisecond.
bool IsBundleFolderName(const QString& name);

// Removes the oldest bundles of the folder (by the time and number in their names) beyond the
// newest keepBundleCount, or once the newest ones reach keepTotalMb MiB together. Only real folders
// with bundle names are touched: links and other entries are never followed or removed, and the
// running bundle (keepName) is always kept and counted first; a bundle whose lock another running
// program holds (BundleLock) is kept too. Returns one line per bundle removed, "Removed old session
// bundle: <name> (<bytes> bytes)", kept in use, "Kept old session bundle in use by a running
// program: <name>", or that could not be removed, "Could not remove old session bundle: <name>:
// <reason>". Nothing when qRemoveOldBundles is off.
QStringList RemoveOldBundles(const QString& folder, const QString& keepName, const BundleRetention& limits);
