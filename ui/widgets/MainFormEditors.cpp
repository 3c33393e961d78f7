// The main window's settings and masterdata tabs: building them and showing what the controller
// gives them.

#include "ui/widgets/MainForm.h"

#include "ui/core/MasterdataViews.h"
#include "ui/core/SettingsTab.h"
#include "ui/core/SettingsTexts.h"
#include "ui/widgets/MasterdataEditor.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/SettingsTabWidget.h"
#include "ui/widgets/WidgetTexts.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Gives the page a layout without margins, so the one widget put in it fills the whole tab.
// FollowMasterdataTab also relies on this layout being there when it moves the editor between
// pages.
QWidget* MakeEditorPage()
{
    QWidget* page = MakeTabBackground();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

}  // namespace

void THvMainForm::BuildSettingsTab()
{
    settingsPage_ = MakeEditorPage();
    settingsPage_->setObjectName(QStringLiteral("SettingsTab"));
    settingsTab_ = new SettingsTabWidget(*controller_, settingsPage_);
    settingsPage_->layout()->addWidget(settingsTab_);
    // The index from addTab serves only for the colour set next. ShowSettingsTab looks the page up
    // again, since tabs put in or taken out before it shift its place.
    const int index =
        TabControlMain->addTab(settingsPage_, UiText(SettingsText::TabCaption, controller_->Language()));
    TabControlMain->tabBar()->setTabTextColor(index, QColor::fromRgba(kHeadingColour));
}

// Both tabs share one MasterdataEditor. It starts in the mold page, and the arm page stays bare
// until FollowMasterdataTab brings the editor over.
void THvMainForm::BuildMasterdataTabs()
{
    const UiLanguage language = controller_->Language();
    moldDataPage_ = MakeEditorPage();
    moldDataPage_->setObjectName(QStringLiteral("MoldDataTab"));
    armDataPage_ = MakeEditorPage();
    armDataPage_->setObjectName(QStringLiteral("ArmDataTab"));
    masterdataEditor_ = new MasterdataEditor(*controller_, moldDataPage_);
    moldDataPage_->layout()->addWidget(masterdataEditor_);
    const int mold = TabControlMain->addTab(moldDataPage_, UiText(WidgetText::MoldDataTab, language));
    const int arm = TabControlMain->addTab(armDataPage_, UiText(WidgetText::ArmDataTab, language));
    TabControlMain->tabBar()->setTabTextColor(mold, QColor::fromRgba(kHeadingColour));
    TabControlMain->tabBar()->setTabTextColor(arm, QColor::fromRgba(kHeadingColour));
}

// Does nothing before the editor is built or while some other tab is current, so the editor stays
// in the masterdata page that showed it last.
void THvMainForm::FollowMasterdataTab()
{
    QWidget* current = TabControlMain->currentWidget();
    if (!masterdataEditor_ || (current != moldDataPage_ && current != armDataPage_))
        return;
    if (masterdataEditor_->parentWidget() != current) {
        // addWidget takes the editor out of the other page's layout and gives it this page as
        // parent. Qt hides a widget whose parent changes, hence the show() after it.
        current->layout()->addWidget(masterdataEditor_);
        masterdataEditor_->show();
    }
}

QWidget* THvMainForm::EditorTabPage(TabKind kind) const
{
    switch (kind) {
    case TabKind::Settings: return settingsPage_;
    case TabKind::MoldData: return moldDataPage_;
    case TabKind::ArmData: return armDataPage_;
    default: return nullptr;
    }
}

// The reverse of EditorTabPage. The null test matters: a tab not built yet has a null page, so a
// null argument would otherwise be taken for the settings tab.
TabKind THvMainForm::EditorTabKind(const QWidget* page) const
{
    for (const TabKind kind : {TabKind::Settings, TabKind::MoldData, TabKind::ArmData})
        if (page && EditorTabPage(kind) == page)
            return kind;
    return TabKind::None;
}

// Kinds other than SettingsControl go to the masterdata editor, which answers null for those it
// does not hold. For a grid box this lookup may create the row's widgets.
NumberBox* THvMainForm::EditorBox(const ControlRef& control) const
{
    if (control.kind == ControlKind::SettingsControl)
        return settingsTab_ ? settingsTab_->Box(static_cast<SettingsField>(control.index)) : nullptr;
    return masterdataEditor_ ? masterdataEditor_->FindBox(control) : nullptr;
}

void THvMainForm::ShowMasterdataGrid(const MasterdataGridView& grid)
{
    if (masterdataEditor_)
        masterdataEditor_->ShowGrid(grid);
}

void THvMainForm::ShowMasterdataPanel(const MasterdataPanelView& panel)
{
    if (masterdataEditor_)
        masterdataEditor_->ShowPanel(panel);
}

void THvMainForm::ShowMasterdataStatus(const MasterdataStatusView& status)
{
    if (masterdataEditor_)
        masterdataEditor_->ShowStatus(status);
}

void THvMainForm::SetMasterdataStatusText(const QString& text)
{
    if (masterdataEditor_)
        masterdataEditor_->SetStatusText(text);
}

void THvMainForm::RepaintMasterdataPreview()
{
    if (masterdataEditor_)
        masterdataEditor_->RepaintPreview();
}

// Does nothing until the tab is built. The caption is set along with the content because it comes
// from the same view.
void THvMainForm::ShowSettingsTab(const SettingsTabView& view)
{
    if (!settingsTab_)
        return;
    settingsTab_->Show(view);
    TabControlMain->setTabText(TabControlMain->indexOf(settingsPage_), view.tabCaption);
}

void THvMainForm::ShowUnitSwitch(LengthUnit unit)
{
    if (settingsTab_)
        settingsTab_->ShowUnitSwitch(unit);
}

void THvMainForm::SetSettingsStatus(const QString& text)
{
    if (settingsTab_)
        settingsTab_->SetStatus(text);
}
