#pragma once
// The one owner of the settings: the values the program works with, their revision and their write
// to setting.json. The parts read the settings here and change them only through Apply.

#include "app/Settings.h"
#include "model/Length.h"
#include "model/SolveOptions.h"

#include <QString>

#include <cstdint>
#include <utility>

class ISettingsStore;

class SettingsStore {
public:
    // `settings` are the program's settings as loaded at start-up; `file` keeps them.
    SettingsStore(AppSettings settings, ISettingsStore& file) : settings_(std::move(settings)), file_(file) {}
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const AppSettings& Settings() const { return settings_; }
    LengthUnit DisplayUnit() const { return settings_.DisplayUnit(); }
    // Raised by each change of the clearances in effect: pages remember the revision they copied.
    std::int32_t Revision() const { return revision_; }

    // The Settings tab's Apply: takes the clearances and the unit, then writes them to the
    // settings file. The values are taken even when the file could not be written: false with the
    // reason in `error` then.
    bool Apply(Length minimum, Length target, LengthUnit unit, QString& error);

    // For tests that arrange settings no handler sets (or none sets quickly).
    AppSettings& MutableForTests() { return settings_; }
    void RaiseRevisionForTests() { ++revision_; }

private:
    AppSettings settings_;
    ISettingsStore& file_;
    std::int32_t revision_ = 0;
};
