// The settings tab: the clearances and the display unit, applied and saved together.

#include "ui/core/SettingsTabController.h"

#include "ui/core/LengthBox.h"
#include "ui/core/MainController.h"
#include "ui/core/SettingsTab.h"

SettingsTabController::SettingsTabController(IControllerCalls& calls, MainFormState& state, PageStore& pages,
                                             PagePipeline& pipeline, MasterdataController& masterdata,
                                             AppSettings& settings, const ControllerSeams& seams)
    : calls_(calls),
      state_(state),
      pages_(pages),
      pipeline_(pipeline),
      masterdata_(masterdata),
      settings_(settings),
      seams_(seams)
{}

void SettingsTabController::RefreshSettingsTab()
{
    {
        const ScopedFlag quiet = ScopedFlag(state_.SuppressHandlers);
        unit_ = settings_.DisplayUnit();
        seams_.view.ShowSettingsTab(BuildSettingsTabView(settings_, calls_.Language()));
    }
}

void SettingsTabController::UnitMmClick()
{
    ChooseUnit(LengthUnit::Millimetre);
}

void SettingsTabController::UnitInchClick()
{
    ChooseUnit(LengthUnit::Inch);
}

void SettingsTabController::ChooseUnit(LengthUnit unit)
{
    if (unit_ == unit)
        return;
    unit_ = unit;
    seams_.view.ShowUnitSwitch(unit_);
}

void SettingsTabController::ApplySettingsClick()
{
    const std::optional<NumberBoxModel> minBox = seams_.view.ReadNumberBox(
        ControlRef{ControlKind::SettingsControl, 0, static_cast<std::int32_t>(SettingsField::MinClearance)});
    const std::optional<NumberBoxModel> targetBox = seams_.view.ReadNumberBox(ControlRef{
        ControlKind::SettingsControl, 0, static_cast<std::int32_t>(SettingsField::TargetClearance)});
    if (!minBox || !targetBox)
        return;
    const UiLanguage language = calls_.Language();
    const LengthUnit oldUnit = calls_.DisplayUnit();
    Length minimum = 0;
    Length target = 0;
    if (!ReadLengthBox(*minBox, oldUnit, minimum) || !ReadLengthBox(*targetBox, oldUnit, target)) {
        seams_.view.SetSettingsStatus(SettingsInvalidText(language));
        return;
    }
    const EffectiveClearance before = EffectiveClearances(settings_.solve);

    SetEffectiveClearances(settings_.solve, minimum, target);
    settings_.qUseInches = unit_ == LengthUnit::Inch;
    QString error;
    const bool saved = seams_.settingsStore.SaveSettings(settings_, error);

    const EffectiveClearance after = EffectiveClearances(settings_.solve);
    if (after != before) {
        pages_.RaiseSettingsRevision();
        calls_.UpdateAllLayoutTabCaptions();
        pipeline_.UpdateToolBarState();
    }
    if (calls_.DisplayUnit() == oldUnit) {
        masterdata_.UpdateMasterdataToolbarStatus();
        RefreshSettingsTab();
    } else {
        RefreshAfterUnitChange();
    }

    if (saved) {
        seams_.view.SetSettingsStatus(SettingsAppliedText(after, calls_.DisplayUnit(), language));
        return;
    }
    seams_.view.SetSettingsStatus(error);
    if (!error.isEmpty())
        seams_.dialogs.ShowMessage(error);
}

void SettingsTabController::RefreshAfterUnitChange()
{
    {
        const ScopedFlag quiet = ScopedFlag(state_.SuppressHandlers);
        masterdata_.BuildMasterdataGrid();
        masterdata_.BuildArmParameterPanel();
        std::vector<std::int32_t> ids;
        for (const LayoutPage& page : pages_)
            ids.push_back(page.layoutId);
        for (const std::int32_t id : ids) {
            if (const LayoutPage* page = pages_.Find(id))
                pipeline_.RebuildPageLists(*page);
            pipeline_.RefreshLayout(id, SolveStep::Skip, HistoryStep::Keep);
        }
    }
    RefreshSettingsTab();
    masterdata_.UpdateMasterdataStatus();
    seams_.view.RepaintMasterdataPreview();
    masterdata_.UpdateMasterdataToolbarStatus();
}
