#pragma once
// The settings tab: the clearances and the display unit, applied and saved together; a change of
// unit shows every page and the masterdata editor again in the new unit.

#include "model/Length.h"

class IControllerCalls;
class MasterdataController;
class PagePipeline;
class PageStore;
struct AppSettings;
struct ControllerSeams;
struct MainFormState;

class SettingsTabController {
public:
    SettingsTabController(IControllerCalls& calls, MainFormState& state, PageStore& pages,
                          PagePipeline& pipeline, MasterdataController& masterdata, AppSettings& settings,
                          const ControllerSeams& seams);
    SettingsTabController(const SettingsTabController&) = delete;
    SettingsTabController& operator=(const SettingsTabController&) = delete;

    void RefreshSettingsTab();
    void ApplySettingsClick();
    void UnitMmClick();
    void UnitInchClick();
    void RefreshAfterUnitChange();

private:
    void ChooseUnit(LengthUnit unit);

    IControllerCalls& calls_;
    MainFormState& state_;
    PageStore& pages_;
    PagePipeline& pipeline_;
    MasterdataController& masterdata_;
    AppSettings& settings_;
    const ControllerSeams& seams_;
    LengthUnit unit_ = LengthUnit::Millimetre;  // the unit switch as it stands, applied by Apply
};
