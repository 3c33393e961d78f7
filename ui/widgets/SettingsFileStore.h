#pragma once
// The window core's settings store, backed by the settings file of app/Settings.h.

#include "ui/core/Seams.h"

class SettingsFileStore final : public ISettingsStore {
public:
    bool SaveSettings(const AppSettings& settings, QString& error) override;
};
