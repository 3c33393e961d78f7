#pragma once
// The program's one window: the Qt host of the window core. It builds the widgets, forwards their
// events to the controller and shows what the controller gives it; no rule lives here.

#include "app/AppProfile.h"
#include "app/Settings.h"
#include "ui/core/MainController.h"
#include "ui/core/PageSolver.h"
#include "ui/core/QuietSeams.h"
#include "ui/widgets/ColorPopupWidget.h"
#include "ui/widgets/PictureBuffers.h"
#include "ui/widgets/QtDialogs.h"
#include "ui/widgets/SettingsFileStore.h"
#include "ui/widgets/WorkbookLayoutStore.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class HvButton;
class LayoutTab;
class QAction;
class QCheckBox;
class MasterdataEditor;
class NumberBox;
class QShowEvent;
class QTabWidget;
class QTimer;
class QToolBar;
class QWidget;
class SettingsTabWidget;

// The toolbar's status label: a text longer than the room left is cut with an ellipsis at its start,
// so the end of an ordinary status (the counts) stays readable, or for a failure at its end, so the
// reason stays readable; the tooltip holds it whole.
class HvStatusLabel : public QLabel {
public:
    using QLabel::QLabel;

    void SetCutAtEnd(bool cutAtEnd);
    // The text as it is painted at the label's present width.
    QString ShownText() const;
    // The lines behind the text: the tooltip lists them under the text, and the label takes clicks.
    void SetDetails(const QStringList& details);
    const QStringList& Details() const { return details_; }

    std::function<void()> Clicked;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool cutAtEnd_ = false;
    QStringList details_;
};

// The header toolbar's one widget: the commands and the status label, placed in rows by the form
// whenever its width changes.
class ToolbarStripWidget : public QWidget {
public:
    explicit ToolbarStripWidget(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    std::function<void()> Resized;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// What the program hands the window before its start-up runs.
struct MainFormSetup {
    ISessionLog* session = nullptr;  // borrowed; null: a log that records nothing
    // Runs before FormCreate, e.g. to set the controller's hooks.
    std::function<void(MainController&)> configure;
    IDialogs* dialogs = nullptr;  // borrowed; null: Qt's modal dialogs
    // Handed to the controller, which keeps them from then on.
    AppProfile profile{};
    AppSettings settings{};
};

class THvMainForm : public QMainWindow, public IViewHost, public IWindowThreadDelivery {
public:
    // Builds the form and runs its start-up (FormCreate) with the setup's profile and settings and
    // the process arguments.
    explicit THvMainForm(MainFormSetup setup = {}, QWidget* parent = nullptr);
    ~THvMainForm() override;

    THvMainForm(const THvMainForm&) = delete;
    THvMainForm& operator=(const THvMainForm&) = delete;

    MainController& Controller() { return *controller_; }
    // The page's tab, or null.
    LayoutTab* PageTab(std::int32_t layoutId) const { return PageRoot(layoutId); }

    QToolBar* HeaderToolBar = nullptr;
    QWidget* ToolbarStrip = nullptr;
    QCheckBox* EditSpecsCheck = nullptr;
    HvStatusLabel* ToolBarLabel = nullptr;
    QTabWidget* TabControlMain = nullptr;
    QTimer* AnimationTimer = nullptr;

    // Shows the window maximised on its screen, with a normal size that fits the screen's available
    // area, title bar and frame included, so restoring it keeps every edge on the screen.
    void ShowMaximizedOnScreen();

    // Called after each show, once the show handler has run (the program uses it for automation).
    std::function<void()> AfterShow;

    // IViewHost
    void SetWindowCaption(const QString& caption) override;
    void SetStatusText(const QString& text) override;
    void SetStatusFailureText(const QString& text) override;
    void SetStatusDetails(const QStringList& details) override;
    QStringList StatusDetails() const override;
    void BuildStartupControls(StartupControls part) override;
    void AddPageTab(const LayoutPage& page) override;
    void RemovePageTab(std::int32_t layoutId) override;
    void SetPageCaption(std::int32_t layoutId, const QString& caption) override;
    void ActivateTab(const TabRef& tab) override;
    TabRef ActiveTab() const override;
    void ShowPage(const LayoutPage& page) override;
    void ShowPagePanes(const LayoutPage& page) override;
    void RebuildPageLists(const LayoutPage& page) override;
    void RepaintPage(std::int32_t layoutId) override;
    std::optional<NumberBoxModel> ReadNumberBox(const ControlRef& control) const override;
    void WriteNumberBox(const ControlRef& control, const NumberBoxModel& box) override;
    bool WriteExistingNumberBox(const ControlRef& control, const NumberBoxModel& box) override;
    QString ReadControlText(const ControlRef& control) const override;
    void WriteControlText(const ControlRef& control, const QString& text) override;
    std::int32_t ReadItemIndex(const ControlRef& control) const override;
    QRect ControlRect(const ControlRef& control) const override;
    QSize PageRootSize(std::int32_t layoutId) const override;
    void HideColorPopup() override;
    void SetAnimationTimerActive(bool active) override;
    void PostToEventLoop(std::function<void()> call) override;
    void Deliver(std::function<void()> call) override;
    void AfterPaint(std::function<void()> call) override;
    ControlPicture GrabControlPicture(const ControlRef& control) override;
    void ShowMasterdataGrid(const MasterdataGridView& grid) override;
    void ShowMasterdataPanel(const MasterdataPanelView& panel) override;
    void ShowMasterdataStatus(const MasterdataStatusView& status) override;
    void SetMasterdataStatusText(const QString& text) override;
    void RepaintMasterdataPreview() override;
    void ShowSettingsTab(const SettingsTabView& view) override;
    void ShowUnitSwitch(LengthUnit unit) override;
    void SetSettingsStatus(const QString& text) override;

    void ShowColorPopup(const ColorPopupView& view) override;
    std::vector<TypedText> TypedTexts() const override;
    void CommitTypedText(const ControlRef& control) override;
    void DropTypedTexts() override;
    void ShowToolBar(const ToolbarView& view) override;

    // The toolbar's controls (null until built) and the colour popup.
    HvButton* ToolbarButton(ToolbarTag tag) const;
    HvButton* ToolbarFileButton(ToolbarFileCommand command) const;
    NumberBox* ToolbarNumberBox(ToolbarBox box) const;
    ColorPopupWidget* ColorPopup() const { return colorPopup_; }

    // The masterdata editor and the settings tab (null until built).
    MasterdataEditor* MasterdataEditorWidget() const { return masterdataEditor_; }
    SettingsTabWidget* SettingsTab() const { return settingsTab_; }

protected:
    void showEvent(QShowEvent* event) override;
    // Pages with unsaved changes are asked about first; the answer Cancel keeps the window open.
    void closeEvent(QCloseEvent* event) override;
    // Runs the calls posted by AfterPaint.
    void customEvent(QEvent* event) override;

private:
    LayoutTab* PageRoot(std::int32_t layoutId) const;
    QWidget* FindControl(const ControlRef& control) const;
    NumberBox* FindNumberBox(const ControlRef& control) const;
    // The toolbar and the colour popup (MainFormToolbar.cpp).
    void BuildHeaderToolBar();
    // Places the toolbar's items in rows for the strip's width and fits the toolbar's height to them.
    void PlaceToolbar();
    // The keys of the toolbar's commands: each acts as a click on its button while that is enabled.
    void AddToolbarShortcuts();
    void BuildColorPopup();
    // Hides the popup and gives it back to the form when it sits in `root`.
    void ReleaseColorPopup(QWidget* root);
    // The settings and masterdata tabs (MainFormEditors.cpp).
    void BuildSettingsTab();
    void BuildMasterdataTabs();
    // Moves the masterdata editor into the active masterdata tab.
    void FollowMasterdataTab();
    QWidget* EditorTabPage(TabKind kind) const;
    TabKind EditorTabKind(const QWidget* page) const;
    NumberBox* EditorBox(const ControlRef& control) const;

    // Calls handed over by worker threads (Deliver), kept under our own lock: Qt's event queue
    // hands over in code ThreadSanitizer does not see, so the queue only carries a wake-up that
    // holds nothing of ours. Declared before the controller, whose workers may still deliver.
    void RunDelivered();
    std::mutex deliveredMutex_;
    std::deque<std::function<void()>> delivered_;
    QAction* deliveryWake_ = nullptr;

    QtDialogs dialogs_;
    PictureBuffers pictureBuffers_;  // step pictures, reused once encoded
    QuietSessionLog quietSession_;
    SteadyClock clock_;
    SolverPageSolver solver_;
    WorkbookLayoutStore workbooks_;
    SettingsFileStore settingsStore_;
    std::unique_ptr<MainController> controller_;
    ToolbarLayout toolbarLayout_;
    std::vector<QWidget*> toolbarItems_;  // one per item of toolbarLayout_
    std::map<ToolbarTag, HvButton*> toolbarButtons_;
    std::map<ToolbarFileCommand, HvButton*> fileButtons_;
    std::array<NumberBox*, kToolbarBoxCount> toolbarBoxes_{};
    QPointer<ColorPopupWidget> colorPopup_;  // parented to a page root while shown there
    std::map<std::int32_t, LayoutTab*> pageRoots_;  // owned by TabControlMain
    QWidget* settingsPage_ = nullptr;  // owned by TabControlMain
    SettingsTabWidget* settingsTab_ = nullptr;
    QWidget* moldDataPage_ = nullptr;
    QWidget* armDataPage_ = nullptr;
    MasterdataEditor* masterdataEditor_ = nullptr;
};
