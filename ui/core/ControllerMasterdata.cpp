// The masterdata and settings tabs as the tab change reaches them; their
// editors come later.

#include "ui/core/MainController.h"

void MainController::RefreshSettingsTab() {}

void MainController::RefreshMasterdataTab(const TabRef &tab,
                                          MasterdataRefresh refresh) {
  (void)tab;
  (void)refresh;
}
