#pragma once
// The edits of a page: the requested quantities, the arm and the what-if mold specs, the arm
// information panel, picking and dragging a copy in a 2D pane, moving it to the other spider and
// turning it, the edit history, the 3D camera and the rotation simulation. Each edit runs through
// the page edit runner under its command, ends in the page pipeline and is logged as one step.

#include "ui/core/ControllerSeams.h"
#include "ui/core/LayoutPage.h"
#include "ui/core/PageEditRunner.h"
#include "ui/core/PageEditTexts.h"
#include "ui/core/PagePipeline.h"
#include "ui/core/PageTexts.h"
#include "ui/core/Seams.h"
#include "ui/core/StepLog.h"

#include <cstdint>
#include <optional>
#include <vector>

class ColorPopupController;
class IControllerCalls;
class PagePipeline;
class PageStore;
struct HandlerFlags;

class PageEdits final : public IEditChecks {
public:
    PageEdits(IControllerCalls& calls, HandlerFlags& flags, PageStore& pages, PagePipeline& pipeline,
              ColorPopupController& colors, WindowSeams seams, PageEditRunner& runner);
    PageEdits(const PageEdits&) = delete;
    PageEdits& operator=(const PageEdits&) = delete;

    // --- request edits (PageEditsRequests.cpp) ---
    void QuantityEditChange(const ControlRef& sender);
    void ArmRadioChange(const ControlRef& sender);  // sender: the arm row of the radio now checked
    void MoldSpecEditChange(const ControlRef& sender);
    // The page's whole request at once, the arm (-1: none) and a quantity for every mold, solved
    // as a quantity edit is. Not logged: no single step of the user sets it. False, changing
    // nothing, for an arm or a quantity out of range or a list that does not match the molds.
    bool SetPageRequest(std::int32_t layoutId, std::int32_t armIndex,
                        const std::vector<std::int32_t>& quantities);
    // The Clearance choice: the item the combo shows now.
    void ClearanceComboChange(const ControlRef& sender);
    // Shows the page's clearance alternative `index` (0 the first item of the choice), recorded in
    // the history and logged; false, changing nothing, for an index out of range or the one shown.
    bool ChooseClearanceAlternative(std::int32_t layoutId, std::int32_t index);

    // --- arm information panel (PageEditsArmInfo.cpp) ---
    void ShowArmInfoPanel(std::int32_t layoutId, const ControlRef& control, std::int32_t armIndex);
    void HideArmInfoPanel(std::int32_t layoutId);

    // --- 2D selection and drag (PageEditsDrag.cpp): x, y are the pane's own pixels ---
    void Layout2dMouseDown(const ControlRef& sender, MouseButton button, float x, float y);
    void Layout2dMouseMove(const ControlRef& sender, float x, float y);
    void Layout2dMouseUp(const ControlRef& sender, MouseButton button, float x, float y);

    // --- edit history (PageEditsHistory.cpp) ---
    void PushEditHistory(LayoutPage& page);
    void JumpEditHistory(LayoutPage& page, std::int32_t index);
    void UndoButtonClick(const ControlRef& sender);
    void RedoButtonClick(const ControlRef& sender);

    // --- selecting and placing a copy by value, for the replay (PageEditsMoveRotate.cpp) ---
    // Makes `pane` active and selects its copy `index`; false when the page or the copy is missing.
    bool SelectPlacement(std::int32_t layoutId, ViewPane pane, std::int32_t index);
    // Puts the selected copy of the active 2D pane at `to` when the placement rules allow it, then
    // remeasures, stops the simulation, records the edit and logs a MoveRect step from
    // `loggedFrom` (when given); false, changing nothing, when the place is not allowed.
    bool MoveSelectedCopy(std::int32_t layoutId, const PlacedMold& to,
                          const std::optional<PlacedMold>& loggedFrom);
    // The 3D camera as given (a non-finite value keeps its angle; the zoom is held in range), shown
    // at once and not logged.
    void SetViewCamera(std::int32_t layoutId, double angleH, double angleV, double zoom);
    // Whether a mold of the page is round; not shown or logged (the spec edit that follows is).
    void SetMoldRound(std::int32_t layoutId, std::int32_t moldIndex, bool round);

    // --- move to the other spider, rotate (PageEditsMoveRotate.cpp) ---
    // Each runs only when its command's gate allows it; a refusal keeps the layout and says why
    // (the page's blocked reason and a note).
    void MoveRectToOtherSpider(std::int32_t layoutId, ViewPane target);
    void RotateSelectedRect(std::int32_t layoutId);
    // The gate's answer for the move (a memorised trial solve); false for a target that is no 2D pane.
    bool CanMoveSelectedToSpider(const LayoutPage& page, ViewPane target);
    // The gate's answer for the turn: it fits where the copy stands or a repack places every copy.
    bool CanRotateSelected(const LayoutPage& page);
    // Whether a copy is selected in the active pane of a page with a valid arm.
    bool HasEditableSelection(const LayoutPage& page) const override;
    CommandGate TrialRotate(const LayoutPage& page) override;
    CommandGate TrialMove(const LayoutPage& page, ViewPane target) override;

    // --- the 3D view and the rotation simulation (PageEditsSimulation.cpp) ---
    void Layout3dMouseDown(const ControlRef& sender, MouseButton button, float x, float y);
    void Layout3dMouseMove(const ControlRef& sender, float x, float y);
    void Layout3dMouseUp(const ControlRef& sender, MouseButton button, float x, float y);
    // Returns whether the wheel event was handled.
    bool Layout3dMouseWheel(const ControlRef& sender, int wheelDelta);
    void View3dEditChange(const ControlRef& sender);
    // The toolbar's angle boxes and speed boxes, on the page of the active tab.
    void ToolbarView3dEditChange();
    void SimSpeedEditChange(const ControlRef& sender);
    void Reset3dViewClick(const ControlRef& sender);
    void PlaySimClick(const ControlRef& sender);
    void PauseSimClick(const ControlRef& sender);
    void StepSimClick(const ControlRef& sender);
    // Stops the page's simulation with both arms back at their start angles.
    void StopSimulation(LayoutPage& page);
    // Stops the page's simulation and turns it back to its start.
    void ResetSimulation(std::int32_t layoutId);
    void AdvanceSimulation(LayoutPage& page, double seconds);

private:
    // Play and Pause: the simulation runs or holds where it stands.
    void SetSimPlaying(const ControlRef& sender, bool playing);
    // Whether a move's or turn's trial solve can be taken, and why not.
    CommandGate MoveVerdict(const PageDocument& page, const LayoutResult& solved, SpiderSide to) const;
    CommandGate TurnVerdict(const LayoutPage& page, const PlacedMold& rotated,
                            const LayoutResult& solved) const;
    // Takes a move or turn's solve, selects the copy of from's mold nearest to it in `pane` and
    // records the edit; returns that copy, or `fallback` when the pane holds none.
    PlacedMold TakeSolvedEdit(LayoutPage& page, LayoutResult solved, ViewPane pane, const PlacedMold& from,
                              const PlacedMold& fallback);
    // The selected copy turned as `rotated` where it stands passes the placement rules.
    bool RotatesInPlace(const LayoutPage& page, const PlacedMold& rotated) const;
    // The repack for a turn: `rotated` fixed at its centre, the other copies of its spider placed
    // again, the other spider fixed as it is.
    LayoutResult SolveRotation(const LayoutPage& page, const PlacedMold& rotated);

    IControllerCalls& calls_;
    HandlerFlags& state_;
    PageStore& pages_;
    PagePipeline& pipeline_;
    ColorPopupController& colors_;
    WindowSeams seams_;
    PageEditRunner& runner_;
};
