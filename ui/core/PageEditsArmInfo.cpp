// The arm information panel shown over the arm list.

#include "ui/core/PageEdits.h"

#include "ui/core/ControllerCalls.h"
#include "ui/core/PageStore.h"

#include "model/ArmGeometry.h"
#include "ui/core/PageTexts.h"

#include <algorithm>

namespace {

constexpr int kPanelWidth = 224;
constexpr int kPanelHeight = 138;
constexpr int kPanelMargin = 8;

}  // namespace

// Fills the page's panel state with the arm's title and measurements, places the panel beside the
// hovered or given control, and shows the page once everything is set. The text is finished here
// in the current language and unit, so the panel holds plain strings and no reference to the arm.
void PageEdits::ShowArmInfoPanel(std::int32_t layoutId, const ControlRef& control, std::int32_t armIndex)
{
    LayoutPage* page = pages_.FindMutable(layoutId);
    if (!page || control.kind == ControlKind::None)
        return;
    ArmInfoPanelState& panel = page->view.armInfo;
    // An index that names no arm hides the panel; its old title, text and place stay in the state
    // but are not shown.
    if (armIndex < 0 || static_cast<std::size_t>(armIndex) >= page->arms.size()) {
        panel.visible = false;
        seams_.view.ShowPage(*page);
        return;
    }
    const ArmModel& arm = page->arms[static_cast<std::size_t>(armIndex)];
    const UiLanguage language = calls_.Language();
    const LengthUnit unit = calls_.DisplayUnit();
    const auto line = [&](PageText caption, const QString& value) {
        return UiText(caption, language) + value;
    };
    const auto length = [unit](Length value) { return FormatDisplayLength(value, unit); };
    QStringList lines;
    if (IsOffsetArm(arm)) {
        panel.title = arm.model + QStringLiteral("  ") + UiText(PageText::OffsetArmKind, language);
        lines = {line(PageText::VerticalCaption, length(arm.rotationEnvelopeDiameter)),
                 line(PageText::SpiderCaption, length(arm.spiderDiameter)),
                 line(PageText::SpiderYCaption, length(arm.offsetSpiderYOffset)),
                 line(PageText::HorizontalCaption, length(arm.offsetHorzDiameter)),
                 line(PageText::RiserCaption, FormatRiserList(arm.offsetRiserHeights, unit))};
    } else {
        panel.title = arm.model + QStringLiteral("  ") + UiText(PageText::StraightArmKind, language);
        lines = {line(PageText::DeadHeightCaption, length(arm.straightCenterDeadHeight)),
                 line(PageText::SpiderCaption, length(arm.spiderDiameter)),
                 line(PageText::EnvelopeCaption, length(ArmOuterDiameter(arm)))};
    }
    panel.text = lines.join(QStringLiteral("\r\n"));

    // The placement below compares the two directly, so the control's rectangle has to be in the
    // page root's coordinates.
    const QRect row = seams_.view.ControlRect(control);
    const QSize root = seams_.view.PageRootSize(layoutId);
    int x = row.x() + row.width() + kPanelMargin;
    // Right of the row by default, left of it when that would cross the margin. In a root 1000
    // wide the limit is 1000 - 224 - 8 = 768, so a row at 700 with width 100 gives 808 and the
    // panel flips to 700 - 8 - 224 = 468.
    if (x > std::max(kPanelMargin, root.width() - kPanelWidth - kPanelMargin))
        x = row.x() - kPanelMargin - kPanelWidth;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires; a root narrower than the panel pins it to the left margin.
    x = std::clamp(x, kPanelMargin, std::max(kPanelMargin, root.width() - kPanelWidth - kPanelMargin));
    const int y = std::clamp(row.y(), kPanelMargin,
                             std::max(kPanelMargin, root.height() - kPanelHeight - kPanelMargin));
    panel.rect = QRect(x, y, kPanelWidth, kPanelHeight);
    panel.visible = true;
    seams_.view.ShowPage(*page);
}

void PageEdits::HideArmInfoPanel(std::int32_t layoutId)
{
    LayoutPage* page = pages_.FindMutable(layoutId);
    if (!page)
        return;
    // Resets the whole state, text and place included, not just the visible flag.
    page->view.armInfo = ArmInfoPanelState{};
    seams_.view.ShowPage(*page);
}
