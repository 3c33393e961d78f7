#pragma once
// The few calls the window core's parts make back up to the controller: what the form reads from
// the profile and settings, which tab is active, tab captions, new and closing pages and the
// animation timer. The parts get everything else (the page store, the form state, each other) as
// references at construction.

#include "model/DisplayText.h"
#include "model/Length.h"
#include "model/SolveOptions.h"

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

class IControllerCalls {
public:
    virtual ~IControllerCalls() = default;
    virtual UiLanguage Language() const = 0;
    virtual LengthUnit DisplayUnit() const = 0;
    virtual SolveOptions BuildPageSolveOptions() const = 0;
    // -1 when the active tab is no page.
    virtual std::int32_t ActiveLayoutId() const = 0;
    virtual std::int32_t NewLayoutPage(NewPageFill fill) = 0;
    virtual QString MakeDefaultLayoutName(std::int32_t layoutId) const = 0;
    virtual void UpdateLayoutTabCaption(std::int32_t layoutId) = 0;
    virtual void UpdateAllLayoutTabCaptions() = 0;
    virtual void UpdateAnimationTimer() = 0;
    // Whether the page may close (a page with unsaved changes asks first).
    virtual bool ConfirmCloseLayout(std::int32_t layoutId) = 0;
    // The handoff's save-back of its page, when the program provides one.
    virtual void SaveSchedulerLayoutBack() = 0;
    // Save Master wrote these masterdata molds: the masterdata tabs show what the workbook holds.
    virtual void MasterdataMoldsWritten(const std::vector<std::size_t>& indices) = 0;
};
