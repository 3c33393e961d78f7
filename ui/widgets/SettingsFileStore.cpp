/*
 * Hands the settings to the global SaveSettings; without `::` the method would call itself.
 */
#include "ui/widgets/SettingsFileStore.h"

#include "app/Settings.h"

bool SettingsFileStore::SaveSettings(const AppSettings& settings, QString& error)
{
    return ::SaveSettings(settings, error);
}
