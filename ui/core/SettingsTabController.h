#pragma once
// The settings tab: the clearances and the display unit, applied and saved together; a change of
// unit shows every page and the masterdata editor again in the new unit.

class MainController;
struct ControllerSeams;

class SettingsTabController {
public:
    SettingsTabController(MainController& owner, const ControllerSeams& seams);
    SettingsTabController(const SettingsTabController&) = delete;
    SettingsTabController& operator=(const SettingsTabController&) = delete;

    void RefreshSettingsTab();
    void ApplySettingsClick();
    void UnitMmClick();
    void UnitInchClick();
    void RefreshAfterUnitChange();

private:
    MainController& owner_;
    const ControllerSeams& seams_;
    bool unitInches_ = false;  // the unit switch as it stands, applied by Apply
};
