// The arm information panel shown over the arm list.

#include "ui/core/MainController.h"

void MainController::ShowArmInfoPanel(std::int32_t layoutId,
                                      const ControlRef &control,
                                      std::int32_t armIndex) {
  (void)control;
  (void)armIndex;
  (void)layoutId;
}

void MainController::HideArmInfoPanel(std::int32_t layoutId) {
  LayoutPage *page = FindPage(layoutId);
  if (!page)
    return;
  // The state is reset before the page is shown; in the other order the view would be handed the
  // old panel once more.
  page->view.armInfo = ArmInfoPanelState{};
  seams_.view.ShowPage(*page);
}
