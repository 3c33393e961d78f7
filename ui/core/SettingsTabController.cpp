// The settings tab: the clearances and the display unit, applied and saved together.

#include "ui/core/SettingsTabController.h"

#include "ui/core/ControllerCalls.h"
#include "ui/core/LengthBox.h"
#include "ui/core/MainFormState.h"
#include "ui/core/MasterdataController.h"
#include "ui/core/PagePipeline.h"
#include "ui/core/PageStore.h"
#include "ui/core/SettingsStore.h"
#include "ui/core/SettingsTab.h"
#include "ui/core/SettingsTexts.h"

SettingsTabController::SettingsTabController(IControllerCalls& calls, HandlerFlags& flags,
                                             const PageStore& pages, PagePipeline& pipeline,
                                             MasterdataController& masterdata, SettingsStore& settings,
                                             WindowSeams seams)
    : calls_(calls),
      state_(flags),
      pages_(pages),
      pipeline_(pipeline),
      masterdata_(masterdata),
      settings_(settings),
      seams_(seams),
      unit_(settings.DisplayUnit())
{}

// Puts the switch back to the stored unit, so a choice not yet applied is dropped.
void SettingsTabController::RefreshSettingsTab()
{
    {
        const ScopedFlag quiet = ScopedFlag(state_.SuppressHandlers);
        unit_ = settings_.DisplayUnit();
        seams_.view.ShowSettingsTab(BuildSettingsTabView(settings_.Settings(), calls_.Language()));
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
    // A new choice only moves the switch. The boxes keep their numbers in the stored unit until
    // Apply.
    if (unit_ == unit)
        return;
    unit_ = unit;
    seams_.view.ShowUnitSwitch(unit_);
}

void SettingsTabController::CommitPendingChoice()
{
    // Only a choice the user made: while the window builds its tabs the switch is not shown yet.
    if (unit_ == settings_.DisplayUnit() || state_.ProgramTabChange)
        return;
    // False means the boxes were missing or unreadable. A failed save returns true and reports its
    // own error, so it gets no second message here.
    if (ApplySettingsClick())
        return;
    const UiLanguage language = calls_.Language();
    seams_.dialogs.ShowMessage(UiText(SettingsText::UnitNotApplied, language)
                               + SettingsInvalidText(language));
}

bool SettingsTabController::ApplySettingsClick()
{
    const std::optional<NumberBoxModel> minBox = seams_.view.ReadNumberBox(
        ControlRef{ControlKind::SettingsControl, 0, static_cast<std::int32_t>(SettingsField::MinClearance)});
    const std::optional<NumberBoxModel> targetBox = seams_.view.ReadNumberBox(ControlRef{
        ControlKind::SettingsControl, 0, static_cast<std::int32_t>(SettingsField::TargetClearance)});
    // Without both boxes nothing is stored and the status stays as it was.
    if (!minBox || !targetBox)
        return false;
    const UiLanguage language = calls_.Language();
    // Taken before Apply because the typed numbers are still in this unit, whatever the switch
    // shows: with millimetres stored and inches chosen, 150 is read as 150 mm and then shown again
    // in inches.
    const LengthUnit oldUnit = calls_.DisplayUnit();
    Length minimum = 0;
    Length target = 0;
    if (!ReadLengthBox(*minBox, oldUnit, minimum) || !ReadLengthBox(*targetBox, oldUnit, target)) {
        seams_.view.SetSettingsStatus(SettingsInvalidText(language));
        return false;
    }
    // The revision rises only when the clearances in effect change, so a change of unit alone
    // skips the captions and the toolbar state below.
    const std::int32_t revision = settings_.Revision();
    QString error;
    const bool saved = settings_.Apply(minimum, target, unit_, error);

    // Read back from the store, so the status names the clearances in effect and not the typed
    // ones.
    const EffectiveClearance after = EffectiveClearances(settings_.Settings().solve);
    if (settings_.Revision() != revision) {
        calls_.UpdateAllLayoutTabCaptions();
        pipeline_.Views().UpdateToolBarState();
    }
    if (calls_.DisplayUnit() == oldUnit) {
        masterdata_.UpdateMasterdataToolbarStatus();
        RefreshSettingsTab();
    } else {
        RefreshAfterUnitChange();
    }

    // The status is set last because RefreshSettingsTab has just overwritten it with the current
    // values.
    if (saved) {
        seams_.view.SetSettingsStatus(SettingsAppliedText(after, calls_.DisplayUnit(), language));
        return true;
    }
    seams_.view.SetSettingsStatus(error);
    if (!error.isEmpty())
        seams_.dialogs.ShowMessage(error);
    // The values are in force although the file was not written, so the caller must not report
    // them as not applied.
    return true;
}

void SettingsTabController::RefreshAfterUnitChange()
{
    {
        const ScopedFlag quiet = ScopedFlag(state_.SuppressHandlers);
        masterdata_.BuildMasterdataGrid();
        masterdata_.BuildArmParameterPanel();
        // The ids are collected first, so no refresh runs inside the loop over pages_; each page
        // is then looked up again by its id.
        std::vector<std::int32_t> ids;
        for (const LayoutPage& page : pages_)
            ids.push_back(page.layoutId);
        for (const std::int32_t id : ids) {
            if (const LayoutPage* page = pages_.Find(id))
                pipeline_.Views().RebuildPageLists(*page);
            // Only the way lengths are shown has changed, so the page is neither solved again nor
            // given a history step.
            pipeline_.RefreshLayout(id, SolveStep::Skip, HistoryStep::Keep);
        }
    }
    RefreshSettingsTab();
    masterdata_.UpdateMasterdataStatus();
    seams_.view.RepaintMasterdataPreview();
    masterdata_.UpdateMasterdataToolbarStatus();
}
