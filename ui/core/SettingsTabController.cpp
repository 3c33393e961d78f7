// The settings tab: the clearances and the display unit, applied and saved together.

#include "ui/core/SettingsTabController.h"

#include "ui/core/LengthBox.h"
#include "ui/core/MainController.h"
#include "ui/core/SettingsTab.h"

SettingsTabController::SettingsTabController(MainController& owner, const ControllerSeams& seams)
    : owner_(owner), seams_(seams)
{}

void SettingsTabController::RefreshSettingsTab()
{
    {
        const ScopedFlag quiet = owner_.QuietHandlers();
        unitInches_ = owner_.Settings().qUseInches;
        seams_.view.ShowSettingsTab(BuildSettingsTabView(owner_.Settings(), owner_.Language()));
    }
}

void SettingsTabController::UnitMmClick()
{
    if (!unitInches_)
        return;
    unitInches_ = false;
    seams_.view.ShowUnitSwitch(unitInches_);
}

void SettingsTabController::UnitInchClick()
{
    if (unitInches_)
        return;
    unitInches_ = true;
    seams_.view.ShowUnitSwitch(unitInches_);
}

void SettingsTabController::ApplySettingsClick()
{
    const std::optional<NumberBoxModel> minBox = seams_.view.ReadNumberBox(
        ControlRef{ControlKind::SettingsControl, 0, static_cast<std::int32_t>(SettingsField::MinClearance)});
    const std::optional<NumberBoxModel> targetBox = seams_.view.ReadNumberBox(ControlRef{
        ControlKind::SettingsControl, 0, static_cast<std::int32_t>(SettingsField::TargetClearance)});
    if (!minBox || !targetBox)
        return;
    const UiLanguage language = owner_.Language();
    const LengthUnit oldUnit = owner_.DisplayUnit();
    Length minimum = 0;
    Length target = 0;
    if (!ReadLengthBox(*minBox, oldUnit, minimum) || !ReadLengthBox(*targetBox, oldUnit, target)) {
        seams_.view.SetSettingsStatus(SettingsInvalidText(language));
        return;
    }
    const EffectiveClearance before = EffectiveClearances(owner_.Settings().solve);

    SetEffectiveClearances(owner_.Settings().solve, minimum, target);
    owner_.Settings().qUseInches = unitInches_;
    QString error;
    const bool saved = seams_.settingsStore.SaveSettings(owner_.Settings(), error);

    const EffectiveClearance after = EffectiveClearances(owner_.Settings().solve);
    if (after != before) {
        owner_.MutablePages().RaiseSettingsRevision();
        owner_.UpdateAllLayoutTabCaptions();
        owner_.Pipeline().UpdateToolBarState();
    }
    if (owner_.DisplayUnit() == oldUnit) {
        owner_.Masterdata().UpdateMasterdataToolbarStatus();
        RefreshSettingsTab();
    } else {
        RefreshAfterUnitChange();
    }

    if (saved) {
        seams_.view.SetSettingsStatus(SettingsAppliedText(after, owner_.DisplayUnit(), language));
        return;
    }
    seams_.view.SetSettingsStatus(error);
    if (!error.isEmpty())
        seams_.dialogs.ShowMessage(error);
}

void SettingsTabController::RefreshAfterUnitChange()
{
    {
        const ScopedFlag quiet = owner_.QuietHandlers();
        owner_.Masterdata().BuildMasterdataGrid();
        owner_.Masterdata().BuildArmParameterPanel();
        std::vector<std::int32_t> ids;
        for (const LayoutPage& page : owner_.Pages())
            ids.push_back(page.layoutId);
        for (const std::int32_t id : ids) {
            if (const LayoutPage* page = owner_.FindPage(id))
                seams_.view.RebuildPageLists(*page);
            owner_.Pipeline().RefreshLayout(id, SolveStep::Skip, HistoryStep::Keep);
        }
    }
    RefreshSettingsTab();
    owner_.Masterdata().UpdateMasterdataStatus();
    seams_.view.RepaintMasterdataPreview();
    owner_.Masterdata().UpdateMasterdataToolbarStatus();
}
