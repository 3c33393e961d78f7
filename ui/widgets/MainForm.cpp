#include "ui/widgets/MainForm.h"

#include "ui/widgets/HvButton.h"
#include "ui/widgets/LayoutTab.h"
#include "ui/widgets/MasterdataEditor.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/Palette.h"

#include <QAction>
#include <QBackingStore>
#include <QBuffer>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QShowEvent>
#include <QSizePolicy>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int kAnimationIntervalMs = 33;

}  // namespace

void HvStatusLabel::SetCutAtEnd(bool cutAtEnd)
{
    cutAtEnd_ = cutAtEnd;
    update();
}

QString HvStatusLabel::ShownText() const
{
    return fontMetrics().elidedText(text(), cutAtEnd_ ? Qt::ElideRight : Qt::ElideLeft,
                                    contentsRect().width());
}

void HvStatusLabel::SetDetails(const QStringList& details)
{
    details_ = details;
    // A tooltip as tall as the screen helps nobody: the click shows every line.
    constexpr qsizetype kTipLines = 25;
    QStringList tip = details.mid(0, kTipLines);
    if (details.size() > kTipLines)
        tip.push_back(QStringLiteral("… (+%1)").arg(details.size() - kTipLines));
    setToolTip(details.isEmpty() ? text() : text() + QStringLiteral("\n\n") + tip.join(QLatin1Char('\n')));
    setCursor(details.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void HvStatusLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && Clicked)
        Clicked();
}

void HvStatusLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), static_cast<int>(alignment()), ShownText());
}

THvMainForm::THvMainForm(MainFormSetup setup, QWidget* parent) : QMainWindow(parent), dialogs_(this)
{
    // The form as designed; FormCreate fills in the rest.
    setObjectName(QStringLiteral("HvMainForm"));
    setWindowTitle(QStringLiteral("Halvorsett"));
    resize(1440, 900);

    HeaderToolBar = new QToolBar(this);
    HeaderToolBar->setObjectName(QStringLiteral("HeaderToolBar"));
    HeaderToolBar->setMovable(false);
    HeaderToolBar->setFloatable(false);
    HeaderToolBar->setFixedHeight(32);
    addToolBar(Qt::TopToolBarArea, HeaderToolBar);

    // One strip holds the commands and the status label; it places them in rows for its width.
    ToolbarStrip = new ToolbarStripWidget(HeaderToolBar);
    ToolbarStrip->setObjectName(QStringLiteral("ToolbarStrip"));
    ToolBarLabel = new HvStatusLabel(QStringLiteral("Halvorsett"), ToolbarStrip);
    ToolBarLabel->setObjectName(QStringLiteral("ToolBarLabel"));
    ToolBarLabel->setAlignment(Qt::AlignCenter);
    ToolBarLabel->Clicked = [this] { controller_->StatusLabelClick(); };
    HeaderToolBar->addWidget(ToolbarStrip);
    static_cast<ToolbarStripWidget*>(ToolbarStrip)->Resized = [this] { PlaceToolbar(); };

    TabControlMain = new QTabWidget(this);
    TabControlMain->setObjectName(QStringLiteral("TabControlMain"));
    TabControlMain->setTabPosition(QTabWidget::North);
    TabControlMain->setDocumentMode(true);
    setCentralWidget(TabControlMain);

    deliveryWake_ = new QAction(this);
    QObject::connect(deliveryWake_, &QAction::triggered, this, [this] { RunDelivered(); });

    AnimationTimer = new QTimer(this);
    AnimationTimer->setObjectName(QStringLiteral("AnimationTimer"));
    AnimationTimer->setInterval(kAnimationIntervalMs);

    ISessionLog& session = setup.session ? *setup.session : quietSession_;
    IDialogs& dialogs = setup.dialogs ? *setup.dialogs : dialogs_;
    controller_ = std::make_unique<MainController>(
        ControllerSeams{*this, dialogs, session, clock_, solver_, workbooks_, settingsStore_},
        std::move(setup.profile), std::move(setup.settings));
    QObject::connect(AnimationTimer, &QTimer::timeout, this, [this] { controller_->AnimationTimerTick(); });
    QObject::connect(TabControlMain, &QTabWidget::currentChanged, this, [this] {
        FollowMasterdataTab();
        controller_->TabControlMainChange();
    });
    workbooks_.SetLanguage(controller_->Language());
    controller_->Pipeline().Probes().SetProbeDelivery(this);
    if (setup.configure)
        setup.configure(*controller_);
    controller_->FormCreate(QCoreApplication::arguments(), QDir::currentPath());
}

THvMainForm::~THvMainForm()
{
    // The tab control's signals must not reach the controller while the widgets go away.
    QObject::disconnect(TabControlMain, nullptr, this, nullptr);
    controller_->FormDestroy();
}

ToolbarStripWidget::ToolbarStripWidget(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QSize ToolbarStripWidget::sizeHint() const
{
    return QSize(minimumWidth(), minimumHeight());
}

void ToolbarStripWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (Resized)
        Resized();
}

void THvMainForm::SetWindowCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void THvMainForm::SetStatusText(const QString& text)
{
    ToolBarLabel->SetCutAtEnd(false);
    ToolBarLabel->setText(text);
    ToolBarLabel->SetDetails({});
    PlaceToolbar();  // a text too long for the rest of the last row gets a row of its own
}

void THvMainForm::SetStatusDetails(const QStringList& details)
{
    ToolBarLabel->SetDetails(details);
}

QStringList THvMainForm::StatusDetails() const
{
    return ToolBarLabel->Details();
}

void THvMainForm::SetStatusFailureText(const QString& text)
{
    SetStatusText(text);
    ToolBarLabel->SetCutAtEnd(true);
}

void THvMainForm::BuildStartupControls(StartupControls part)
{
    switch (part) {
    case StartupControls::ButtonStyles: RegisterButtonStyles(this); break;
    case StartupControls::SettingsTab: BuildSettingsTab(); break;
    case StartupControls::MasterdataTabs: BuildMasterdataTabs(); break;
    case StartupControls::HeaderToolBar: BuildHeaderToolBar(); break;
    case StartupControls::ColorPopup: BuildColorPopup(); break;
    }
}

void THvMainForm::AddPageTab(const LayoutPage& page)
{
    auto* root = new LayoutTab(*controller_, page);
    const std::int32_t layoutId = page.layoutId;
    root->SwatchClicked = [this, layoutId](std::int32_t moldIndex) {
        controller_->RequestSwatchClick(ControlRef{ControlKind::ColorSwatch, layoutId, moldIndex, 0});
    };
    root->Resized = [this, root] {
        if (colorPopup_ && colorPopup_->parentWidget() == root && colorPopup_->isVisible())
            controller_->HideColorPopup();
    };
    pageRoots_[page.layoutId] = root;
    TabControlMain->addTab(root, page.layoutName);
    TabControlMain->tabBar()->setTabTextColor(TabControlMain->indexOf(root),
                                              QColor::fromRgba(kHeadingColour));
}

void THvMainForm::RemovePageTab(std::int32_t layoutId)
{
    QWidget* root = PageRoot(layoutId);
    if (!root)
        return;
    pageRoots_.erase(layoutId);
    ReleaseColorPopup(root);  // the popup outlives every page
    TabControlMain->removeTab(TabControlMain->indexOf(root));
    root->deleteLater();
}

void THvMainForm::SetPageCaption(std::int32_t layoutId, const QString& caption)
{
    if (QWidget* root = PageRoot(layoutId))
        TabControlMain->setTabText(TabControlMain->indexOf(root), caption);
}

void THvMainForm::ActivateTab(const TabRef& tab)
{
    if (QWidget* page = EditorTabPage(tab.kind)) {
        TabControlMain->setCurrentWidget(page);
        return;
    }
    if (tab.kind != TabKind::Layout)
        return;
    if (QWidget* root = PageRoot(tab.layoutId))
        TabControlMain->setCurrentWidget(root);
}

TabRef THvMainForm::ActiveTab() const
{
    const QWidget* current = TabControlMain->currentWidget();
    if (const TabKind kind = EditorTabKind(current); kind != TabKind::None)
        return TabRef{kind};
    for (const auto& [layoutId, root] : pageRoots_)
        if (root == current)
            return TabRef{TabKind::Layout, layoutId};
    return TabRef{};
}

void THvMainForm::ShowPage(const LayoutPage& page)
{
    if (LayoutTab* tab = PageRoot(page.layoutId))
        tab->ShowPage(page);
}

void THvMainForm::ShowPagePanes(const LayoutPage& page)
{
    if (LayoutTab* tab = PageRoot(page.layoutId))
        tab->ShowPanes(page);
}

void THvMainForm::RebuildPageLists(const LayoutPage& page)
{
    if (LayoutTab* tab = PageRoot(page.layoutId))
        tab->RebuildLists(page);
}

void THvMainForm::RepaintPage(std::int32_t layoutId)
{
    // Only the panes whose inputs changed: the others would paint the very same pixels.
    LayoutTab* tab = PageRoot(layoutId);
    const LayoutPage* page = controller_->FindPage(layoutId);
    if (tab && page)
        tab->ShowPanes(*page);
}

NumberBox* THvMainForm::FindNumberBox(const ControlRef& control) const
{
    if (control.kind == ControlKind::ToolbarBox)
        return ToolbarNumberBox(static_cast<ToolbarBox>(control.index));
    if (NumberBox* box = EditorBox(control))
        return box;
    const LayoutTab* tab = PageRoot(control.layoutId);
    return tab ? tab->FindNumberBox(control) : nullptr;
}

std::optional<NumberBoxModel> THvMainForm::ReadNumberBox(const ControlRef& control) const
{
    if (const NumberBox* box = FindNumberBox(control))
        return box->Model();
    // A page's what-if box may not be made yet; its page keeps what it shows.
    const LayoutTab* tab = PageRoot(control.layoutId);
    return tab ? tab->ReadBox(control) : std::nullopt;
}

void THvMainForm::WriteNumberBox(const ControlRef& control, const NumberBoxModel& box)
{
    if (NumberBox* widget = FindNumberBox(control))
        widget->SetModel(box);
    else if (LayoutTab* tab = PageRoot(control.layoutId))
        tab->WriteBox(control, box);
}

bool THvMainForm::WriteExistingNumberBox(const ControlRef& control, const NumberBoxModel& box)
{
    // A page's request box, made or not, is its tab's: found there in one look.
    if (LayoutTab* tab = PageRoot(control.layoutId); tab && tab->WriteBox(control, box))
        return true;
    NumberBox* widget = FindNumberBox(control);
    if (widget)
        widget->SetModel(box);
    return widget != nullptr;
}

QString THvMainForm::ReadControlText(const ControlRef& control) const
{
    const LayoutTab* tab = PageRoot(control.layoutId);
    return tab ? tab->ControlText(control) : QString();
}

void THvMainForm::WriteControlText(const ControlRef& control, const QString& text)
{
    if (LayoutTab* tab = PageRoot(control.layoutId))
        tab->SetControlText(control, text);
}

std::int32_t THvMainForm::ReadItemIndex(const ControlRef& control) const
{
    const LayoutTab* tab = PageRoot(control.layoutId);
    return tab ? tab->ItemIndex(control) : -1;
}

QRect THvMainForm::ControlRect(const ControlRef& control) const
{
    LayoutTab* tab = PageRoot(control.layoutId);
    const QWidget* widget = tab ? tab->Control(control) : nullptr;
    if (!widget)
        return {};
    return QRect(widget->mapTo(tab, QPoint(0, 0)), widget->size());
}

QSize THvMainForm::PageRootSize(std::int32_t layoutId) const
{
    const QWidget* root = PageRoot(layoutId);
    return root ? root->size() : QSize();
}

void THvMainForm::SetAnimationTimerActive(bool active)
{
    if (active)
        AnimationTimer->start();
    else
        AnimationTimer->stop();
}

void THvMainForm::PostToEventLoop(std::function<void()> call)
{
    QTimer::singleShot(0, this, std::move(call));
}

void THvMainForm::Deliver(std::function<void()> call)
{
    bool wake = false;
    {
        const std::lock_guard lock(deliveredMutex_);
        wake = delivered_.empty();  // otherwise a wake-up is on its way or the calls are running
        delivered_.push_back(std::move(call));
    }
    if (wake)  // by name: Qt makes the queued call itself, nothing of this thread's goes with it
        QMetaObject::invokeMethod(deliveryWake_, "trigger", Qt::QueuedConnection);
}

void THvMainForm::RunDelivered()
{
    while (true) {
        std::function<void()> call;
        {
            const std::lock_guard lock(deliveredMutex_);
            if (delivered_.empty())
                return;
            call = std::move(delivered_.front());
            delivered_.pop_front();
        }
        call();
    }
}

namespace {

// A call that waits in the event queue behind the window's own update request.
class AfterPaintCall : public QEvent {
public:
    static QEvent::Type Kind()
    {
        static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
        return kind;
    }
    explicit AfterPaintCall(std::function<void()> call) : QEvent(Kind()), call_(std::move(call)) {}
    void Run() const { call_(); }

private:
    std::function<void()> call_;
};

// Qt posts a widget's update request at low priority; a call below that runs after the paint,
// even when the update was asked for after the call was posted.
constexpr int kBelowUpdateRequests = Qt::LowEventPriority - 1;

}  // namespace

void THvMainForm::AfterPaint(std::function<void()> call)
{
    QCoreApplication::postEvent(this, new AfterPaintCall(std::move(call)), kBelowUpdateRequests);
}

void THvMainForm::customEvent(QEvent* event)
{
    if (event->type() == AfterPaintCall::Kind()) {
        static_cast<AfterPaintCall*>(event)->Run();
        return;
    }
    QMainWindow::customEvent(event);
}

namespace {

// No ancestor cuts the widget off: its whole rectangle lies in the window's.
bool WholeInWindow(const QWidget& widget)
{
    QRect area = widget.rect();
    for (const QWidget* child = &widget; !child->isWindow(); child = child->parentWidget()) {
        area.translate(child->pos());
        if (!child->parentWidget()->rect().contains(area))
            return false;
    }
    return true;
}

// The widget's pixels as the window shows them, copied from the window's image after it painted
// what is waiting to be painted (the step's own changes among it): rendering the page once more for
// the picture would cost as much as the paint itself. Null when the window keeps no image of the
// whole widget (another tab, partly covered, a platform without a raster image).
QImage PaintedPixels(QWidget& widget, PictureBuffers& buffers)
{
    QWidget* window = widget.window();
    QBackingStore* store = window->backingStore();
    const QWindow* handle = window->windowHandle();
    if (!store || !handle || !handle->isExposed() || !widget.isVisible() || !WholeInWindow(widget))
        return {};
    // What the window would paint at its next update, painted now and nothing more.
    QEvent update(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window, &update);
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return {};
    const QImage& pixels = *static_cast<const QImage*>(device);
    const qreal ratio = pixels.devicePixelRatio();
    const QPointF origin = QPointF(widget.mapTo(window, QPoint(0, 0))) * ratio;
    const QRect area(origin.toPoint(), (QSizeF(widget.size()) * ratio).toSize());
    if (area.isEmpty() || !pixels.rect().contains(area))
        return {};
    return buffers.Copy(pixels, area);
}

}  // namespace

ControlPicture THvMainForm::GrabControlPicture(const ControlRef& control)
{
    QWidget* widget = FindControl(control);
    if (!widget)
        return {};
    QImage image = PaintedPixels(*widget, pictureBuffers_);
    if (image.isNull())
        image = widget->grab().toImage();
    // Only taking the pixels needs this thread; the image is a value the encoder may use on any thread.
    return [image = std::move(image)] {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    };
}

QWidget* THvMainForm::FindControl(const ControlRef& control) const
{
    if (control.kind == ControlKind::Form)
        return const_cast<THvMainForm*>(this);
    if (control.kind == ControlKind::MasterdataRoot)
        return masterdataEditor_;
    const LayoutTab* tab = PageRoot(control.layoutId);
    return tab ? tab->Control(control) : nullptr;
}

LayoutTab* THvMainForm::PageRoot(std::int32_t layoutId) const
{
    const auto it = pageRoots_.find(layoutId);
    return it == pageRoots_.end() ? nullptr : it->second;
}

void THvMainForm::ShowMaximizedOnScreen()
{
    // The frame is unknown until the window manager has framed the window: leave room for a
    // title bar and borders.
    constexpr QSize kFrameAllowance(16, 48);
    const QRect available = screen()->availableGeometry();
    const QSize normal = size().boundedTo(available.size() - kFrameAllowance).expandedTo(minimumSize());
    QRect placed(QPoint(0, 0), normal);
    placed.moveCenter(available.center());
    setGeometry(placed);
    showMaximized();
}

std::vector<TypedText> THvMainForm::TypedTexts() const
{
    std::vector<TypedText> typed;
    for (const NumberBox* box : findChildren<NumberBox*>())
        if (box->control.kind != ControlKind::None && box->HasTypedText())
            typed.push_back(TypedText{box->control, box->text()});
    return typed;
}

void THvMainForm::CommitTypedText(const ControlRef& control)
{
    for (NumberBox* box : findChildren<NumberBox*>())
        if (box->control == control && box->HasTypedText()) {
            box->CommitTypedText();
            return;
        }
}

void THvMainForm::DropTypedTexts()
{
    for (NumberBox* box : findChildren<NumberBox*>())
        box->DropTypedText();
}

void THvMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;  // restored from minimised, not a new show
    controller_->FormShow();
    if (AfterShow)
        AfterShow();
}

void THvMainForm::closeEvent(QCloseEvent* event)
{
    if (controller_->FormCloseQuery())
        event->accept();
    else
        event->ignore();
}
