#pragma once
// The settings tab: the clearances and the display unit, applied and saved together; a change of
// unit shows every page and the masterdata editor again in the new unit.

#include "model/Length.h"
#include "ui/core/ControllerSeams.h"

class IControllerCalls;
class MasterdataController;
class PagePipeline;
class PageStore;
class SettingsStore;
struct HandlerFlags;

class SettingsTabController {
public:
    SettingsTabController(IControllerCalls& calls, HandlerFlags& flags, const PageStore& pages,
                          PagePipeline& pipeline, MasterdataController& masterdata, SettingsStore& settings,
                          WindowSeams seams);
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
    HandlerFlags& state_;
    const PageStore& pages_;
    PagePipeline& pipeline_;
    MasterdataController& masterdata_;
    SettingsStore& settings_;
    WindowSeams seams_;
    LengthUnit unit_ = LengthUnit::Millimetre;  // the unit switch as it stands, applied by Apply
};
