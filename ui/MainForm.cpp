#include "ui/MainForm.h"

#include "app/AppProfile.h"
#include "workbooks/MasterdataLoad.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QShowEvent>
#include <QSizePolicy>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

namespace {

constexpr int kAnimationIntervalMs = 33;

}  // namespace

THvMainForm::THvMainForm(QWidget* parent) : QMainWindow(parent)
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

    ToolBarLabel = new QLabel(QStringLiteral("Halvorsett"), HeaderToolBar);
    ToolBarLabel->setObjectName(QStringLiteral("ToolBarLabel"));
    ToolBarLabel->setAlignment(Qt::AlignCenter);
    ToolBarLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    HeaderToolBar->addWidget(ToolBarLabel);

    TabControlMain = new QTabWidget(this);
    TabControlMain->setObjectName(QStringLiteral("TabControlMain"));
    TabControlMain->setTabPosition(QTabWidget::North);
    TabControlMain->setDocumentMode(true);
    setCentralWidget(TabControlMain);

    FormCreate();
}

THvMainForm::~THvMainForm()
{
    FormDestroy();
}

void THvMainForm::FormCreate()
{
    setWindowTitle(MainFormCaption(gAppProfile));
    ToolBarLabel->setText(QString());

    AnimationTimer = new QTimer(this);
    AnimationTimer->setObjectName(QStringLiteral("AnimationTimer"));
    AnimationTimer->setInterval(kAnimationIntervalMs);
    QObject::connect(AnimationTimer, &QTimer::timeout, this, [this] { AnimationTimerTick(); });
    LastTick = SystemTickCount();

    ParseCommandLine(*this, QCoreApplication::arguments(), QDir::currentPath());

    // The import never fails as a whole: what could not be read shows up as its messages.
    Masterdata = LoadMasterdata(gAppProfile.masterdataPath);
    ToolBarLabel->setText(MasterdataToolbarStatusText(Masterdata, gAppProfile.language));
}

void THvMainForm::FormShow()
{
    // The display environment log and the replay run hook in here.
}

void THvMainForm::FormDestroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    if (AnimationTimer)
        AnimationTimer->stop();
}

void THvMainForm::AnimationTimerTick()
{
    LastTick = SystemTickCount();
    // No layout page plays a simulation yet.
    AnimationTimer->stop();
}

void THvMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;  // restored from minimised, not a new show
    FormShow();
    if (AfterShow)
        AfterShow();
}
