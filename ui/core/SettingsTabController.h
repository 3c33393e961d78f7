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
    // True when the values were read and stored (a failed save of the file included).
    bool ApplySettingsClick();
    // A unit chosen on the switch and not yet applied is applied as Apply does, as typed values are
    // when the tab is left; when the boxes cannot be read the user is told it was not.
    void CommitPendingChoice();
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
