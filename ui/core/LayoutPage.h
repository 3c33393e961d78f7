#pragma once
// One layout of the window as a plain record: its own copy of the molds and arms, its requests,
// rules, result, clearance alternatives, history and view state. Controls are not part of it: the
// view host finds them by the page's layoutId.

#include "model/LayoutResult.h"
#include "model/Length.h"
#include "model/Records.h"
#include "model/SolveOptions.h"
#include "ui/core/CameraDrag.h"
#include "ui/core/ClearanceAlternative.h"
#include "ui/core/PageStatusView.h"
#include "ui/core/SharedMolds.h"
#include "ui/core/ViewPane.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Colours are 0xAARRGGBB.
inline constexpr std::uint32_t kLoadShortColour = 0xFFFF8C00;
inline constexpr std::uint32_t kLoadNormalColour = 0xFF2F4F4F;
inline constexpr std::uint32_t kQuantityTextColour = 0xFF000000;

// What one more copy of a row's mold would do to the page.
enum class RowFit : std::uint8_t {
    Unjudged,  // no footprint or arm, a refused request, or its probe has not answered yet
    OneMoreFits,
    Full,  // one more copy fits on no arm
};

// The colours of the frame around a row's quantity box.
struct RowFitColours {
    std::uint32_t fill = 0;
    std::uint32_t stroke = 0;
};
constexpr RowFitColours RowFitColoursOf(RowFit fit)
{
    switch (fit) {
    case RowFit::OneMoreFits: return {0xFFE4F6E9, 0xFF4FA86B};
    case RowFit::Full: return {0xFFF9E3E3, 0xFFD56767};
    case RowFit::Unjudged: break;
    }
    return {0xFFFFFFFF, 0xFFD6E0E7};
}

// The mark of one request row: its load label and the frame around its quantity box.
struct RowMark {
    QString loadText;
    std::uint32_t loadColour = kLoadNormalColour;
    std::uint32_t quantityColour = kQuantityTextColour;
    RowFit fit = RowFit::Unjudged;  // the frame's colours
    QString needTip;  // what a fitting or full frame means; on an unjudged one, why (or empty)

    bool operator==(const RowMark&) const = default;
};

// The arm information panel over the arm list.
struct ArmInfoPanelState {
    bool visible = false;
    QString title;
    QString text;
    QRect rect;  // in the page root's coordinates

    bool operator==(const ArmInfoPanelState&) const = default;
};

// Enabled states of the page's edit and simulation buttons; the toolbar mirrors them.
struct PageButtonStates {
    bool undo = false;
    bool redo = false;
    bool rotate = false;
    bool toUpper = false;
    bool toLower = false;
    bool reset3d = true;
    bool play = true;
    bool stop = false;
    bool step = true;
    // Why rotate, toUpper or toLower is disabled; empty while it is enabled.
    QString rotateTip;
    QString toUpperTip;
    QString toLowerTip;

    bool operator==(const PageButtonStates&) const = default;
};

// What the page's controls show beyond the record's own values; filled by the controller, shown by
// the view host.
struct PageViewState {
    QStringList clearanceItems;
    std::int32_t clearanceIndex = 0;
    bool clearanceEnabled = false;
    std::vector<RowMark> rowMarks;  // one per request row
    ArmInfoPanelState armInfo;
    PageStatusView status;
    bool specsEditable = false;  // the what-if boxes show instead of their value labels
    PageButtonStates buttons;

    bool operator==(const PageViewState&) const = default;
};

// The values of one mold edited on a page (what-if edits). Save Master writes these and no other
// value of the page's copy, which may only be behind the masterdata.
struct WhatIfFields {
    bool length = false;
    bool width = false;
    bool height = false;
    bool weight = false;

    bool operator==(const WhatIfFields&) const = default;
};

struct SavedLayout;

// A page is two records and what its controls show. The document is what a layout workbook keeps
// and what the page is compared with to tell unsaved work (SavedLayout holds each of its saved
// fields, the 3D view's angles, zoom and pane and the simulation's speeds included), with what it
// derives from them and where it came from: history, clearance alternatives, sync marks. The
// interaction is what a hand or a timer holds for a moment and no file keeps: the selected copy,
// the drags and the simulation's turning. Code that only reads or writes the document takes a
// PageDocument, so it cannot come to depend on a drag in progress.
struct PageDocument {
    std::int32_t layoutId = 0;
    QString layoutName;
    QString filePath;
    SharedMolds molds;  // copies share the list; a changed list is a new one
    std::vector<WhatIfFields> whatIfEdits;  // by mold index; may be shorter than molds
    // The values an opened layout file kept that differ from the masterdata (no edits of the
    // page's own); by mold index, may be shorter than molds.
    std::vector<WhatIfFields> fileValues;
    std::vector<ArmModel> arms;
    SolveOptions rules;  // the catalog reference stays null
    std::vector<LayoutResult> editHistory;
    // The clearance alternative each history entry showed, by entry; an entry past its end keeps
    // the page's choice.
    std::vector<std::int32_t> editHistoryChoices;
    std::vector<ClearanceAlternative> alternatives;
    std::vector<std::int32_t> quantities;
    std::vector<std::int32_t> loadedCounts;
    std::int32_t selectedArm = -1;
    std::int32_t firstRequestedMold = -1;
    std::int32_t editHistoryIndex = -1;
    std::int32_t chosenAlternative = 0;
    // False after a solve of the target clearance alone (a handoff's): no relaxed alternative was
    // looked for, and the clearance choice says so.
    bool relaxedSearched = true;
    // Solved to be saved as its workbook's one layout (a handoff's page): its edits solve the target
    // clearance alone as well, so an edit costs about what the page's own solve did.
    bool targetOnly = false;
    // Set when an opened layout keeps the item it was shown at: its one alternative shows as that
    // item did, until the next solve.
    ClearanceItemPlace openedItem;
    ViewPane activeViewPane = ViewPane::Upper2d;
    float viewAngleH = 45;
    float viewAngleV = 25;
    float viewZoom = 1.0f;
    std::int32_t viewShownCount = 0;
    float simMajorRpm = 4;
    float simMinorRpm = 1;
    std::int32_t requestedMoldCount = 0;
    std::int32_t requestedTotal = 0;
    LayoutResult result;
    QString statusText;  // saved as the layout's status note
    std::int32_t masterdataRevisionSeen = 0;
    std::int32_t settingsRevisionSeen = 0;
    bool needsSync = false;
    bool moldsOwn = false;  // the molds are the page's own, none the masterdata's (SavedLayout)
    // The page as its last save or open left it (UnsavedWork.h); shared, as copies of a page
    // never change it.
    std::shared_ptr<const SavedLayout> savedState;
};

struct PageInteraction {
    std::int32_t selectedRectIndex = -1;
    bool cameraDragging = false;
    bool dragActive = false;
    std::optional<SpiderSide> dragSpider;  // the spider whose pane a drag moves a copy in
    CameraDrag cameraDrag;
    float grabOffsetX = 0;
    float grabOffsetY = 0;
    PlacedMold dragOrigin{.moldIndex = -1};
    bool hasDragOrigin = false;
    float simMajorDeg = 0;
    float simMinorDeg = 0;
    bool simPlaying = false;
    QString blockedReason;  // why the last edit by hand was refused; leads the status line
};

struct LayoutPage : PageDocument, PageInteraction {
    PageViewState view;
};

// The evaluation clearance of the page: the chosen alternative's, else the effective target.
Length PageEvaluationClearance(const PageDocument& page);

// The status note of a page showing the result: its first note when it leaves copies unplaced,
// else none.
QString ShownStatusNote(const LayoutResult& result);

// The selected arm, or null when selectedArm is out of range.
const ArmModel* SelectedArm(const PageDocument& page);

// firstRequestedMold, requestedMoldCount and requestedTotal from the quantities.
void RecountRequests(PageDocument& page);

// editHistory = one copy of the result, editHistoryIndex 0.
void ResetEditHistory(PageDocument& page);

// Records the shown result and its clearance alternative as the newest history entry, dropping the
// entries after the current one, unless the current entry already holds that state. True when an
// entry was added.
bool AppendEditHistory(PageDocument& page);

// The clearance alternative history entry `index` showed (the page's own choice when the entry
// does not say).
std::int32_t EditHistoryChoice(const PageDocument& page, std::size_t index);

// Measures the result against the page's molds and selected arm, then its clearance statistics at
// the page's evaluation clearance.
void RemeasurePage(PageDocument& page);
