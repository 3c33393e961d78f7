// The settings tab: the clearances and the display unit, applied and saved together.

#include "ui/core/LengthBox.h"
#include "ui/core/MainController.h"
#include "ui/core/SettingsTab.h"

// Keeps the settings tab, where two clearances and the display unit are chosen, and applies them
// together. The unit buttons change only state_.UseInches; settings_.qUseInches follows on apply,
// so a refresh of the tab before that drops the unapplied choice. Applying reads and checks both
// boxes before it writes a setting, then refreshes what the change touched: the tab captions for
// new clearances, the views that show lengths for a new unit.
void MainController::RefreshSettingsTab()
{
    {
        const ScopedFlag quiet(state_.SuppressHandlers);
        state_.UseInches = settings_.qUseInches;
        seams_.view.ShowSettingsTab(BuildSettingsTabView(settings_, Language()));
    }
}

void MainController::UnitMmClick()
{
    if (!state_.UseInches)
        return;
    state_.UseInches = false;
    seams_.view.ShowUnitSwitch(state_.UseInches);
}

void MainController::UnitInchClick()
{
    if (state_.UseInches)
        return;
    state_.UseInches = true;
    seams_.view.ShowUnitSwitch(state_.UseInches);
}

void MainController::ApplySettingsClick()
{
    const std::optional<NumberBoxModel> minBox = seams_.view.ReadNumberBox(
        ControlRef{ControlKind::SettingsControl, 0, static_cast<std::int32_t>(SettingsField::MinClearance)});
    const std::optional<NumberBoxModel> targetBox = seams_.view.ReadNumberBox(ControlRef{
        ControlKind::SettingsControl, 0, static_cast<std::int32_t>(SettingsField::TargetClearance)});
    if (!minBox || !targetBox)
        return;
    const UiLanguage language = Language();
    // Taken before settings_ changes: the boxes are read in this unit, even if the other one has
    // just been chosen, and the comparison after the save needs the old value.
    const LengthUnit oldUnit = DisplayUnit();
    Length minimum = 0;
    Length target = 0;
    if (!ReadLengthBox(*minBox, oldUnit, minimum) || !ReadLengthBox(*targetBox, oldUnit, target)) {
        seams_.view.SetSettingsStatus(SettingsInvalidText(language));
        return;
    }
    const EffectiveClearance before = EffectiveClearances(settings_.solve);

    SetEffectiveClearances(settings_.solve, minimum, target);
    settings_.qUseInches = state_.UseInches;
    QString error;
    const bool saved = SaveSettings(settings_, error);

    const EffectiveClearance after = EffectiveClearances(settings_.solve);
    // Comparing the effective values keeps the revision still when the same clearances are applied
    // again or only the unit changes.
    if (after != before) {
        ++state_.SettingsRevision;
        UpdateAllLayoutTabCaptions();
        pipeline_.UpdateToolBarState();
    }
    if (DisplayUnit() == oldUnit) {
        UpdateMasterdataToolbarStatus();
        RefreshSettingsTab();
    } else {
        RefreshAfterUnitChange();
    }

    // A failed save undoes nothing: the new values stay in force for this run, and only the
    // message differs.
    if (saved) {
        seams_.view.SetSettingsStatus(SettingsAppliedText(after, DisplayUnit(), language));
        return;
    }
    seams_.view.SetSettingsStatus(error);
    if (!error.isEmpty())
        seams_.dialogs.ShowMessage(error);
}

void MainController::RefreshAfterUnitChange()
{
    {
        const ScopedFlag quiet(state_.SuppressHandlers);
        BuildMasterdataGrid();
        BuildArmParameterPanel();
        // The ids are collected first and each page is looked up again, so no page reference is
        // held across the refreshes.
        std::vector<std::int32_t> ids;
        for (const LayoutPage& page : state_.Pages)
            ids.push_back(page.layoutId);
        for (const std::int32_t id : ids) {
            if (const LayoutPage* page = FindPage(id))
                seams_.view.RebuildPageLists(*page);
            // A unit changes how lengths are shown, not the lengths, so the result and the edit
            // history stay.
            pipeline_.RefreshLayout(id, SolveStep::Skip, HistoryStep::Keep);
        }
    }
    RefreshSettingsTab();
    UpdateMasterdataStatus();
    seams_.view.RepaintMasterdataPreview();
    UpdateMasterdataToolbarStatus();
}
