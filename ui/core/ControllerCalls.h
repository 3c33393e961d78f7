#pragma once
// The few calls the window core's parts make back up to the controller: what the form reads from
// the profile and settings, which tab is active, tab captions, new and closing pages, the status
// line and the animation timer. The parts get what else they use (the page store, the owners of
// the masterdata and the settings, each other) as references at construction.

#include "model/DisplayText.h"
#include "model/Length.h"
#include "model/SolveOptions.h"
#include "ui/core/PageStore.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// How a new page starts: solved for its blank request, or left for its caller, which fills it and
// refreshes it (so the blank page is neither solved nor probed).
enum class NewPageFill : std::int32_t {
    Solve,
    ByCaller,
};

// What a way out does when a box refuses the text typed into it: a way that closes or writes
// something stops before it does; a tab change goes on, the refusal shown as Enter shows it.
enum class TypingExit : std::uint8_t {
    Closing,
    Staying,
};

class IControllerCalls {
public:
    virtual ~IControllerCalls() = default;
    virtual UiLanguage Language() const = 0;
    virtual LengthUnit DisplayUnit() const = 0;
    virtual SolveOptions BuildPageSolveOptions() const = 0;
    // The revisions of the masterdata and the settings a page copies when it takes them.
    virtual GlobalRevisions Revisions() const = 0;
    // -1 when the active tab is no page.
    virtual std::int32_t ActiveLayoutId() const = 0;
    virtual std::int32_t NewLayoutPage(NewPageFill fill) = 0;
    virtual QString MakeDefaultLayoutName(std::int32_t layoutId) const = 0;
    virtual void UpdateLayoutTabCaption(std::int32_t layoutId) = 0;
    virtual void UpdateAllLayoutTabCaptions() = 0;
    virtual void UpdateAnimationTimer() = 0;
    // Commits every box's typed text as Enter would, first thing on every way out; false when a
    // box refused its text and a closing way out stops (a message names the texts not taken).
    virtual bool CommitPendingTyping(TypingExit exit) = 0;
    // Whether the page may close (a page with unsaved changes asks first).
    virtual bool ConfirmCloseLayout(std::int32_t layoutId) = 0;
    // A page about to close: the handoff's page is saved back first (when the program provides a
    // save-back); nothing for any other page.
    virtual void SaveBackBeforeClose(std::int32_t layoutId) = 0;
    // The toolbar's status line tells of the page's save: the line is that page's until another tab
    // shows.
    virtual void ShowPageSaved(std::int32_t layoutId, const QString& text) = 0;
    // Whether a refresh waits for its page's row marks (a running replay goes on with them final).
    virtual bool RefreshWaitsForRowMarks() const = 0;
    // Save Master wrote these masterdata molds (and read the workbook again, when `readAgain`): the
    // masterdata tabs show what the workbook holds.
    virtual void MasterdataMoldsWritten(const std::vector<std::size_t>& indices, bool readAgain) = 0;
};
