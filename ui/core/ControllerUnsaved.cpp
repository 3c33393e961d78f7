// Unsaved work: the question before a page with changes closes, alone or with the window, the
// question for the masterdata tabs' edits, and the end of a run by a termination signal.

#include "ui/core/MainController.h"

#include "model/SolverContext.h"
#include "ui/core/FileTexts.h"
#include "ui/core/LengthBox.h"
#include "ui/core/MasterdataChanges.h"
#include "ui/core/MasterdataViews.h"
#include "ui/core/RequestBoxes.h"
#include "ui/core/SettingsTab.h"
#include "ui/core/SettingsTexts.h"
#include "ui/core/TypingTexts.h"
#include "ui/core/UnsavedWork.h"

namespace {

// Whether the box's handler takes the text, read by the same reader the handler reads it with.
// The masterdata boxes say so themselves (their refusal); the view's boxes take any text.
bool TakesTypedText(ControlKind kind, const NumberBoxModel& box, LengthUnit unit)
{
    Length length = 0;
    switch (kind) {
    case ControlKind::QuantityBox: return ReadQuantityBoxText(box).has_value();
    case ControlKind::LengthBox:
    case ControlKind::WidthBox:
    case ControlKind::HeightBox:
    case ControlKind::SettingsControl: return ReadLengthBox(box, unit, length);
    case ControlKind::WeightBox: return ReadNumberBoxValue(box).has_value();
    default: return true;
    }
}

QString PageBoxValueName(ControlKind kind, UiLanguage language)
{
    switch (kind) {
    case ControlKind::QuantityBox: return UiText(TypingText::Quantity, language);
    case ControlKind::LengthBox: return UiText(FileText::WhatIfLength, language);
    case ControlKind::WidthBox: return UiText(FileText::WhatIfWidth, language);
    case ControlKind::HeightBox: return UiText(FileText::WhatIfHeight, language);
    case ControlKind::WeightBox: return UiText(FileText::WhatIfWeight, language);
    default: return QString();
    }
}

// The handoff's page saves back by itself.
bool AsksBeforeClose(const MainFormState& state, const PageDocument& page)
{
    if (state.SchedulerMode && page.layoutId == state.SchedulerLayoutId)
        return false;
    // A termination signal during start-up: nobody has edited a page, nobody is there to answer.
    if (SearchStopRequested())
        return false;
    return HasUnsavedChanges(page);
}

}  // namespace

bool MainController::ConfirmCloseLayout(std::int32_t layoutId)
{
    const LayoutPage* page = FindPage(layoutId);
    if (!page || !AsksBeforeClose(state_, *page))
        return true;
    const QString name = page->layoutName.isEmpty() ? MakeDefaultLayoutName(layoutId) : page->layoutName;
    switch (seams_.dialogs.AskSaveChanges(UnsavedChangesQuestion(name, Language()))) {
    case SaveChoice::Save: return files_.SaveLayoutCommand(layoutId);
    case SaveChoice::Discard: return true;
    case SaveChoice::Cancel: break;
    }
    return false;
}

QString MainController::TypedBoxName(const ControlRef& control, UiLanguage language) const
{
    switch (control.kind) {
    case ControlKind::QuantityBox:
    case ControlKind::LengthBox:
    case ControlKind::WidthBox:
    case ControlKind::HeightBox:
    case ControlKind::WeightBox: {
        const LayoutPage* page = FindPage(control.layoutId);
        if (!page || control.index < 0 || static_cast<std::size_t>(control.index) >= page->molds.size())
            return QString();
        const QString name =
            page->layoutName.isEmpty() ? MakeDefaultLayoutName(page->layoutId) : page->layoutName;
        return UiText(TypingText::PageBox, language)
            .arg(name, page->molds[static_cast<std::size_t>(control.index)].name,
                 PageBoxValueName(control.kind, language));
    }
    case ControlKind::MasterdataBox:
    case ControlKind::MasterdataPanelBox: {
        const MasterdataBoxTag tag = MasterdataBoxTagOf(control);
        const MasterdataFieldSpec* spec = FindMasterdataField(tag.field);
        const MasterData& data = masterdataStore_.Data();
        const bool arms = tag.mode == MasterdataMode::Arms;
        const auto index = static_cast<std::size_t>(tag.record);
        if (!spec || tag.record < 0 || index >= (arms ? data.arms.size() : data.molds.size()))
            return QString();
        return UiText(TypingText::MasterdataBox, language)
            .arg(UiText(arms ? TypingText::ArmDataTab : TypingText::MoldDataTab, language),
                 arms ? data.arms[index].model : data.molds[index].name,
                 MasterdataFieldName(spec->field, language));
    }
    case ControlKind::SettingsControl:
        return UiText(TypingText::SettingsBox, language)
            .arg(UiText(SettingsText::TabCaption, language),
                 UiText(control.index == static_cast<std::int32_t>(SettingsField::MinClearance)
                            ? SettingsText::MinimumCaption
                            : SettingsText::TargetCaption,
                        language));
    default: return QString();
    }
}

void MainController::ReleaseHeldCopies()
{
    // A copy held in a pane is released as its button's release would release it, its MoveRect
    // logged: a save, an open or a close never takes a dragged place the step log does not hold.
    std::vector<std::int32_t> held;
    for (const LayoutPage& page : pages_)
        if (page.dragActive && page.dragSpider)
            held.push_back(page.layoutId);
    for (const std::int32_t layoutId : held) {
        LayoutPage* page = pages_.FindMutable(layoutId);
        if (page && page->dragActive && page->dragSpider)
            runner_.ReleaseCopy(*page, *page->dragSpider);
    }
}

bool MainController::CommitPendingTyping(TypingExit exit)
{
    // A box's handler may show a question, which takes the focus from the box; that commit finds
    // nothing typed any more.
    if (committingTyping_ || state_.EndedBySignal || destroyed_)
        return true;
    const ScopedFlag committing(committingTyping_);
    ReleaseHeldCopies();
    const UiLanguage language = Language();
    QStringList refused;
    for (const TypedText& typed : seams_.view.TypedTexts()) {
        const bool masterdataBox = typed.control.kind == ControlKind::MasterdataBox
                                   || typed.control.kind == ControlKind::MasterdataPanelBox;
        const std::optional<NumberBoxModel> box = seams_.view.ReadNumberBox(typed.control);
        const bool takes = box && TakesTypedText(typed.control.kind, *box, DisplayUnit());
        if (masterdataBox)
            masterdata_.MutableEditor().Refusal.clear();  // what this commit refuses, if anything
        seams_.view.CommitTypedText(typed.control);
        if (masterdataBox && !masterdata_.Editor().Refusal.isEmpty()) {
            refused.append(masterdata_.Editor().Refusal);
        } else if (!masterdataBox && !takes) {
            const QString name = TypedBoxName(typed.control, language);
            if (!name.isEmpty())
                refused.append(UiText(TypingText::NotTakenLine, language).arg(name, typed.text.trimmed()));
        }
    }
    // A unit chosen on the Settings tab is taken with the typed values, never left behind.
    settingsTab_.CommitPendingChoice();
    if (refused.isEmpty() || exit == TypingExit::Staying)
        return true;
    seams_.dialogs.ShowList(UiText(TypingText::NotTakenHeading, language), refused);
    return false;
}

bool MainController::FormCloseQuery()
{
    if (state_.EndedBySignal)
        return true;  // the run is ending: nothing is asked or saved any more
    if (!CommitPendingTyping(TypingExit::Closing))
        return false;
    std::vector<std::int32_t> ids;
    for (const LayoutPage& page : pages_)
        ids.push_back(page.layoutId);
    for (const std::int32_t layoutId : ids) {
        const LayoutPage* page = FindPage(layoutId);
        if (!page || !AsksBeforeClose(state_, *page))
            continue;
        {
            // The page asked about is shown; showing it is no choice of the user's, so it neither
            // syncs a stale page nor logs anything.
            ScopedFlag programTabs(state_.ProgramTabChange);
            ScopedFlag noSyncQuestion(state_.RevisionPromptOpen);
            seams_.view.ActivateTab(TabRef{TabKind::Layout, layoutId});
        }
        if (!ConfirmCloseLayout(layoutId))
            return false;
    }
    if (SearchStopRequested() || masterdata_.PendingChangeLines().isEmpty())
        return true;
    {
        ScopedFlag programTabs(state_.ProgramTabChange);
        ScopedFlag noSyncQuestion(state_.RevisionPromptOpen);
        seams_.view.ActivateTab(masterdata_.EditorTab());
    }
    return masterdata_.ConfirmDiscardEdits();
}

int MainController::EndOnTerminationSignal()
{
    if (state_.EndedBySignal)
        return 0;
    state_.EndedBySignal = true;
    QStringList discarded;
    // Text typed without Enter is named, not committed: the run ends at once, solving nothing more.
    QStringList typed;
    for (const TypedText& box : seams_.view.TypedTexts()) {
        const QString name = TypedBoxName(box.control, UiLanguage::English);
        if (!name.isEmpty())
            typed.append(QStringLiteral("%1 \"%2\"").arg(name, box.text.trimmed()));
    }
    seams_.view.DropTypedTexts();  // nor does a box going away commit it later
    for (const LayoutPage& page : pages_)
        if (HasUnsavedChanges(page))
            discarded.append(
                QStringLiteral("layout \"%1\"")
                    .arg(page.layoutName.isEmpty() ? MakeDefaultLayoutName(page.layoutId) : page.layoutName));
    const QStringList masterdata = masterdata_.PendingChangeLines(UiLanguage::English);
    if (!masterdata.isEmpty())
        discarded.append(QStringLiteral("masterdata (%1)").arg(masterdata.join(QStringLiteral("; "))));
    if (!typed.isEmpty())
        discarded.append(QStringLiteral("typed without Enter (%1)").arg(typed.join(QStringLiteral("; "))));
    seams_.session.LogDebug(discarded.isEmpty()
                                ? QStringLiteral("Termination signal: the run ends; nothing was unsaved.")
                                : QStringLiteral("Termination signal: the run ends; unsaved work discarded: ")
                                      + discarded.join(QStringLiteral(", ")));
    EndSessionForExit();
    // An interactive run ends as a closed window does.
    return 0;
}
