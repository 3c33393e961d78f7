#include "ui/widgets/LayoutTab.h"

#include "model/ArmGeometry.h"
#include "ui/core/LayoutArrangement.h"
#include "ui/core/MainController.h"
#include "ui/core/PageTexts.h"
#include "ui/core/RequestBoxes.h"
#include "ui/panes/PagePanes.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/WidgetTexts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPadding = 12;
constexpr int kColumnCount = 3;
constexpr int kRowHeaderHeight = 22;
constexpr int kHeaderPitch = 26;  // the header row and the gap under it
constexpr int kRowPitch = 25;
constexpr int kNameCharsShown = 14;  // a name keeps at least this much in sight
constexpr int kRequestCardMargin = 10;
// Request rows made with the table whether in view or not; the rest are made as they scroll into
// view, so a plant of thousands of molds builds a screenful of rows.
constexpr std::int32_t kRowsMadeAtOnce = 64;

// Width of a request row without its name: margins, seq, swatch, three lengths, weight, need,
// load and the eight gaps between the nine cells.
int RequestRowFixedWidth(int lengthWidth, int weightWidth)
{
    return 4 + 2 + 34 + 10 + 3 * lengthWidth + weightWidth + 42 + 30 + 8 * 2;
}

// The what-if sizes of a row in their order, with their value labels, and the space right of each.
constexpr std::array<ControlKind, 4> kSpecBoxKinds{ControlKind::LengthBox, ControlKind::WidthBox,
                                                   ControlKind::HeightBox, ControlKind::WeightBox};
constexpr std::array<ControlKind, 4> kSpecLabelKinds{ControlKind::LengthLabel, ControlKind::WidthLabel,
                                                     ControlKind::HeightLabel, ControlKind::WeightLabel};
constexpr int kSpecCellMargin = 2;
// A what-if box looks like a field to type in, apart from the read-only numbers of the row: white,
// framed, its frame darker while it has the focus.
const QString kWhatIfBoxSheet = QStringLiteral(
    "QLineEdit{background:#FFFFFF;border:1px solid #9DB3C6;border-radius:3px;padding:0px;}"
    "QLineEdit:focus{border:1px solid #2F6F9F;}");

// Room a value needs in its cell beyond the text: the box's inner margins, frame and cursor, and
// the cell's right margin.
constexpr int kValueCellSlack = 9;
// A combo list's frame and its items' inner margins.
constexpr int kComboListSlack = 24;
constexpr std::uint32_t kEvenStripe = 0xFFF8FBFD;
constexpr std::uint32_t kOddStripe = kWhiteColour;
constexpr std::uint32_t kStripeStroke = 0xFFE2E8EE;
constexpr std::uint32_t kValueLabelColour = 0xFF334155;
constexpr std::uint32_t kLegendColour = 0xFF64748B;

QString Css(std::uint32_t argb)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg((argb >> 16) & 0xFF)
        .arg((argb >> 8) & 0xFF)
        .arg(argb & 0xFF)
        .arg((argb >> 24) & 0xFF);
}

// A frame drawn as a rounded rectangle; the object name keeps the style off its children.
QFrame* MakeFrame(QWidget* parent, const QString& name, std::uint32_t fill, std::uint32_t stroke, int radius,
                  int strokeWidth = 1)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border:%3px solid %4;border-radius:%5px;}")
                             .arg(name, Css(fill))
                             .arg(strokeWidth)
                             .arg(Css(stroke))
                             .arg(radius));
    return frame;
}

// A request row's stripe with its outline, painted as a style sheet would paint it (its children
// inside the outline). Without a style sheet of its own the row's many children are not styled by
// rule, which makes a plant-size table much quicker to build and show.
class StripeRow : public QFrame {
public:
    static constexpr int kStroke = 1;
    static constexpr QMargins kMargins{4 + kStroke, 1 + kStroke, 2 + kStroke, 1 + kStroke};
    static constexpr int kSeqWidth = 34;

    // The sequence number is painted in the row's first cell, as a label there would show it: one
    // widget fewer per row.
    StripeRow(QWidget* parent, std::uint32_t fill, std::uint32_t stroke, const QString& seq)
        : QFrame(parent), fill_(QColor::fromRgba(fill)), stroke_(QColor::fromRgba(stroke)), seq_(seq)
    {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), stroke_);
        painter.fillRect(rect().adjusted(kStroke, kStroke, -kStroke, -kStroke), fill_);
        const QRect seqCell(kMargins.left(), kMargins.top(), kSeqWidth,
                            height() - kMargins.top() - kMargins.bottom());
        style()->drawItemText(&painter, seqCell, Qt::AlignCenter, palette(), isEnabled(), seq_,
                              QPalette::WindowText);
    }

private:
    QColor fill_;
    QColor stroke_;
    QString seq_;
};

// A small rounded box of the request table (a colour swatch, a need frame) that paints its fill
// and outline itself: a style sheet per widget makes Qt build a style for each of a plant-size
// table's hundreds of them, which was most of the time to build and show the table.
class RoundedBox : public QFrame {
public:
    static constexpr qreal kRadius = 2;

    RoundedBox(QWidget* parent, const QString& name, std::uint32_t fill, std::uint32_t stroke)
        : QFrame(parent), fill_(QColor::fromRgba(fill)), stroke_(QColor::fromRgba(stroke))
    {
        setObjectName(name);
    }

    // A mark whose load or tip changed keeps its colours: the box and the quantity box in it are
    // not painted again for that.
    void SetColours(std::uint32_t fill, std::uint32_t stroke)
    {
        const QColor newFill = QColor::fromRgba(fill);
        const QColor newStroke = QColor::fromRgba(stroke);
        if (newFill == fill_ && newStroke == stroke_)
            return;
        fill_ = newFill;
        stroke_ = newStroke;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF outer(rect());
        QPainterPath fill;
        fill.addRoundedRect(outer, kRadius, kRadius);
        painter.fillPath(fill, fill_);
        painter.setPen(QPen(stroke_, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    }

private:
    QColor fill_;
    QColor stroke_;
};

QLabel* MakeLabel(QWidget* parent, const QString& text, int width, Qt::Alignment align = Qt::AlignCenter)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(align);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (width > 0)
        label->setFixedWidth(width);
    return label;
}

void SetTextColour(QLabel* label, std::uint32_t argb)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(argb));
    label->setPalette(palette);
}

void ClearChildren(QWidget* host)
{
    const QList<QWidget*> children = host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        delete child;
    delete host->layout();
}

// The boxes of the request table sit in its cells without a frame of their own.
NumberBox* MakeBox(QWidget* parent)
{
    auto* box = new NumberBox(parent);
    box->setAlignment(Qt::AlignCenter);
    box->setFrame(false);
    return box;
}

MouseButton ButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return MouseButton::Left;
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    default: return MouseButton::Other;
    }
}

void PaintMessage(QPainter& painter, QSize size, const QString& text)
{
    painter.fillRect(QRect(QPoint(0, 0), size), QColor::fromRgba(kWhiteColour));
    painter.setPen(QColor::fromRgba(kMutedColour));
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
}

}  // namespace

// --- PaneBox ---

PaneBox::PaneBox(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    // Every painter fills the whole pane, so nothing under it is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PaneBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (Paint)
        Paint(painter, size());
    else
        painter.fillRect(rect(), Qt::white);
}

void PaneBox::mousePressEvent(QMouseEvent* event)
{
    if (MouseDown)
        MouseDown(event);
}

void PaneBox::mouseMoveEvent(QMouseEvent* event)
{
    if (MouseMove)
        MouseMove(event);
}

void PaneBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (MouseUp)
        MouseUp(event);
}

void PaneBox::wheelEvent(QWheelEvent* event)
{
    if (MouseWheel)
        MouseWheel(event);
    else
        event->ignore();
}

// --- LayoutTab ---

LayoutTab::LayoutTab(MainController& controller, const LayoutPage& page, QWidget* parent)
    : QWidget(parent), controller_(controller), layoutId_(page.layoutId)
{
    setObjectName(QStringLiteral("LayoutPage%1").arg(page.layoutId));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(kTabBackgroundColour));
    setPalette(palette);
    BuildControls();
    RebuildLists(page);
}

ControlRef LayoutTab::Ref(ControlKind kind, std::int32_t index) const
{
    return ControlRef{kind, layoutId_, index, 0};
}

void LayoutTab::BuildControls()
{
    const UiLanguage language = controller_.Language();
    PageScroll = new QScrollArea(this);
    PageScroll->setObjectName(QStringLiteral("pageScroll"));
    PageScroll->setFrameShape(QFrame::NoFrame);
    PageScroll->setWidgetResizable(false);
    // See-through, so the page paints its own background; and never the focus, which a click in a
    // pane would otherwise take from the box being typed in.
    PageScroll->viewport()->setAutoFillBackground(false);
    PageScroll->setFocusPolicy(Qt::NoFocus);
    pageContent_ = new QWidget;
    pageContent_->setObjectName(QStringLiteral("pageContent"));
    PageScroll->setWidget(pageContent_);
    pageContent_->setAutoFillBackground(false);  // set by setWidget
    viewArea_ = new QWidget(pageContent_);
    requestArea_ = new QWidget(pageContent_);
    requestCard_ = MakeFrame(requestArea_, QStringLiteral("requestCard"), kWhiteColour, kAccentColour, 4, 2);
    armCard_ = MakeFrame(requestArea_, QStringLiteral("armCard"), kWhiteColour, kAccentColour, 4, 2);

    // Request card: status header, spec-override bar, request table.
    auto* requestLayout = new QVBoxLayout(requestCard_);
    requestLayout->setContentsMargins(10, 10, 10, 10);
    requestLayout->setSpacing(4);
    statusBadge_ = MakeFrame(requestCard_, QStringLiteral("statusBadge"), 0xFFF0F4F8, kSoftBorderColour, 6);
    statusBadge_->setFixedHeight(30);
    auto* header = new QHBoxLayout(statusBadge_);
    header->setContentsMargins(10, 0, 8, 0);
    StatusLine = MakeLabel(statusBadge_, {}, 0, Qt::AlignLeft | Qt::AlignVCenter);
    StatusLine->setObjectName(QStringLiteral("statusLine"));
    StatusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusLine->setAttribute(Qt::WA_TransparentForMouseEvents, false);  // its tooltip holds the cut message
    StatusBadgeLabel = MakeLabel(statusBadge_, {}, 112);
    StatusBadgeLabel->setObjectName(QStringLiteral("statusBadgeLabel"));
    QFont bold = StatusBadgeLabel->font();
    bold.setBold(true);
    StatusBadgeLabel->setFont(bold);
    header->addWidget(StatusLine, 1);
    header->addWidget(StatusBadgeLabel);
    requestLayout->addWidget(statusBadge_);

    specOverrideBar_ = MakeFrame(requestCard_, QStringLiteral("specOverrideBar"), 0xFFFFF3D2, 0xFFE0A11B, 6);
    specOverrideBar_->setFixedHeight(28);
    auto* specLayout = new QHBoxLayout(specOverrideBar_);
    specLayout->setContentsMargins(10, 0, 10, 0);
    SpecOverrideLabel = MakeLabel(specOverrideBar_, {}, 0, Qt::AlignLeft | Qt::AlignVCenter);
    SpecOverrideLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    SetTextColour(SpecOverrideLabel, kSpecNoteColour);
    specLayout->addWidget(SpecOverrideLabel);
    specOverrideBar_->hide();
    requestLayout->addWidget(specOverrideBar_);

    // The table is laid out in the card but is no child of it: under the card's style sheet every
    // one of its thousands of widgets would be styled by rule, which makes a plant-size table slow
    // to build and show. It sits over its slot in the card.
    tableSlot_ = new QWidget(requestCard_);
    tableSlot_->setObjectName(QStringLiteral("requestTableSlot"));
    tableSlot_->installEventFilter(this);
    RequestScroll = new QScrollArea(requestArea_);
    // Inside the styled card the table had the application's palette, not the page's grey.
    QPalette tablePalette = RequestScroll->palette();
    tablePalette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    RequestScroll->setPalette(tablePalette);
    RequestScroll->setObjectName(QStringLiteral("requestScrollBox"));
    RequestScroll->setFrameShape(QFrame::NoFrame);
    RequestScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RequestScroll->setWidgetResizable(false);
    requestTableHost_ = new QWidget;
    requestTableHost_->setObjectName(QStringLiteral("requestTableHost"));
    RequestScroll->setWidget(requestTableHost_);
    // The columns follow the scroll area's real width: a page made in the background gets its
    // size only when its tab is first shown.
    RequestScroll->viewport()->installEventFilter(this);
    requestTableHost_->installEventFilter(this);
    for (int i = 0; i < kColumnCount; ++i)
        RequestColumns.push_back(new QWidget(requestTableHost_));
    requestLayout->addWidget(tableSlot_, 1);

    // Arm card: arm list, riser note, Clearance row.
    auto* armLayout = new QVBoxLayout(armCard_);
    armLayout->setContentsMargins(10, 6, 10, 6);
    armLayout->setSpacing(3);
    ArmScroll = new QScrollArea(armCard_);
    ArmScroll->setObjectName(QStringLiteral("armScrollBox"));
    ArmScroll->setFrameShape(QFrame::NoFrame);
    ArmScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ArmScroll->setWidgetResizable(true);
    armList_ = new QWidget;
    armList_->setObjectName(QStringLiteral("armList"));
    ArmScroll->setWidget(armList_);
    armLayout->addWidget(ArmScroll, 1);

    riserBar_ = MakeFrame(armCard_, QStringLiteral("riserBar"), 0xFFEFF6FF, 0xFF93C5FD, 6);
    riserBar_->setFixedHeight(28);
    auto* riserLayout = new QHBoxLayout(riserBar_);
    riserLayout->setContentsMargins(10, 0, 10, 0);
    RiserLabel = MakeLabel(riserBar_, {}, 0, Qt::AlignLeft | Qt::AlignVCenter);
    RiserLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    SetTextColour(RiserLabel, kRiserNoteColour);
    riserLayout->addWidget(RiserLabel);
    riserBar_->hide();
    armLayout->addWidget(riserBar_);

    // Caption above a full-width combo: the alternatives' texts are long ("Target 0 mm  0/0  strict
    // clearance") and the arm card is narrow.
    auto* clearanceRow = MakeFrame(armCard_, QStringLiteral("clearanceRow"), 0xFFFFF7ED, 0xFFF59E0B, 6);
    clearanceRow->setFixedHeight(54);
    auto* clearanceLayout = new QVBoxLayout(clearanceRow);
    clearanceLayout->setContentsMargins(10, 3, 10, 5);
    clearanceLayout->setSpacing(2);
    auto* clearanceLabel = MakeLabel(clearanceRow, UiText(WidgetText::ClearanceCaption, language), 0,
                                     Qt::AlignLeft | Qt::AlignVCenter);
    ClearanceCombo = new QComboBox(clearanceRow);
    ClearanceCombo->setObjectName(QStringLiteral("clearanceCombo"));
    ClearanceCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ClearanceCombo->setMinimumContentsLength(8);
    clearanceLayout->addWidget(clearanceLabel);
    clearanceLayout->addWidget(ClearanceCombo);
    armLayout->addWidget(clearanceRow);
    QObject::connect(ClearanceCombo, &QComboBox::currentIndexChanged, this,
                     [this] { controller_.ClearanceComboChange(Ref(ControlKind::ClearanceCombo)); });

    // The arm information panel floats over the arm card.
    armInfoPanel_ = MakeFrame(this, QStringLiteral("armInfoPanel"), 0xFFF7FAFD, kSoftBorderColour, 6);
    armInfoPanel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* infoLayout = new QVBoxLayout(armInfoPanel_);
    infoLayout->setContentsMargins(10, 8, 10, 8);
    armInfoTitle_ = MakeLabel(armInfoPanel_, {}, 0, Qt::AlignLeft | Qt::AlignVCenter);
    armInfoTitle_->setFont(bold);
    armInfoText_ = MakeLabel(armInfoPanel_, {}, 0, Qt::AlignLeft | Qt::AlignTop);
    armInfoText_->setWordWrap(true);
    infoLayout->addWidget(armInfoTitle_);
    infoLayout->addWidget(armInfoText_, 1);
    armInfoPanel_->hide();

    // The three pane cards.
    const auto makePaneCard = [&](const QString& name, const QString& heading, PaneBox*& box) {
        QFrame* card = MakeFrame(viewArea_, name, kWhiteColour, kAccentColour, 4, 2);
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(10, 8, 10, 10);
        layout->setSpacing(6);
        auto* title = MakeLabel(card, heading, 0, Qt::AlignLeft | Qt::AlignVCenter);
        title->setFixedHeight(20);
        title->setFont(bold);
        SetTextColour(title, kHeadingColour);
        box = new PaneBox(card);
        box->setObjectName(name + QStringLiteral("Box"));
        layout->addWidget(title);
        layout->addWidget(box, 1);
        return card;
    };
    upperCard_ =
        makePaneCard(QStringLiteral("upperPaneCard"), UiText(WidgetText::UpperHeading, language), UpperPane);
    lowerCard_ =
        makePaneCard(QStringLiteral("lowerPaneCard"), UiText(WidgetText::LowerHeading, language), LowerPane);
    view3dCard_ = makePaneCard(QStringLiteral("view3dCard"), QStringLiteral("3D"), View3dPane);
    AddOrientationLegend(language);
    UpperPane->Paint = [this](QPainter& p, QSize s) { PaintPane2d(p, s, ViewPane::Upper2d); };
    LowerPane->Paint = [this](QPainter& p, QSize s) { PaintPane2d(p, s, ViewPane::Lower2d); };
    View3dPane->Paint = [this](QPainter& p, QSize s) { PaintPane3d(p, s); };
    WirePaneMouse();
}

void LayoutTab::AddOrientationLegend(UiLanguage language)
{
    const QString text = UiText(WidgetText::OrientationLegend, language);
    auto* cardLayout = static_cast<QVBoxLayout*>(view3dCard_->layout());
    QLayoutItem* titleItem = cardLayout->takeAt(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(titleItem->widget(), 0, Qt::AlignTop);
    delete titleItem;
    // A card too narrow for the line (a scaled screen) wraps it under itself and gives the pane
    // the rest, so the heading always shows whole.
    Orientation3dLegend = MakeLabel(view3dCard_, text, 0, Qt::AlignLeft | Qt::AlignVCenter);
    Orientation3dLegend->setObjectName(QStringLiteral("orientationLegend"));
    Orientation3dLegend->setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    Orientation3dLegend->setSizePolicy(policy);
    Orientation3dLegend->setMinimumHeight(20);
    SetTextColour(Orientation3dLegend, kLegendColour);
    row->addWidget(Orientation3dLegend, 1);
    cardLayout->insertLayout(0, row);
    View3dPane->setToolTip(text);
}

void LayoutTab::RebuildLists(const LayoutPage& page)
{
    const LengthUnit unit = controller_.DisplayUnit();
    std::vector<TableRow> rows;
    rows.reserve(page.molds.size());
    for (const MoldRecord& mold : page.molds)
        rows.push_back(TableRow{mold.seq, mold.name, mold.colorRgb});
    if (!tableBuilt_ || unit != tableUnit_ || rows != tableRows_) {
        BuildRequestTable(page);
        tableRows_ = std::move(rows);
        tableUnit_ = unit;
        tableBuilt_ = true;
        ShowSpecsEditable();  // the new rows as the page last asked
    }
    BuildArmGroups(page);
    Arrange();
    ChainTabOrder();  // the arm list and the rows are new
}

void LayoutTab::BuildRequestTable(const LayoutPage& page)
{
    const UiLanguage language = controller_.Language();
    const LengthUnit unit = controller_.DisplayUnit();
    const QString unitText = unit == LengthUnit::Inch ? QStringLiteral("in") : QStringLiteral("mm");
    // The columns' usual widths, widened where a value of these molds would be cut (inches
    // carry five decimals).
    const QFontMetrics metrics(font());
    int lengthWidth = unit == LengthUnit::Inch ? 68 : 44;
    int weightWidth = 34;
    for (const MoldRecord& mold : page.molds) {
        const MoldSpecSizes sizes = MoldSpecView(mold);
        for (const Length value : {sizes.length, sizes.width, sizes.height})
            lengthWidth = std::max(
                lengthWidth, metrics.horizontalAdvance(FormatLengthOrEmpty(value, unit)) + kValueCellSlack);
        weightWidth = std::max(weightWidth,
                               metrics.horizontalAdvance(FormatWeightLabel(mold.weightKg)) + kValueCellSlack);
    }
    rows_.clear();
    swatchMolds_ = SharedMolds();
    ColorSwatches.clear();
    moldCount_ = static_cast<std::int32_t>(page.molds.size());

    // Visual order of every row and of its header: Seq, swatch, Name, L, W, H, Wt, Need, Load.
    const auto lengthCaption = [&](WidgetText caption) {
        return UiText(caption, language) + QStringLiteral("(") + unitText + QStringLiteral(")");
    };
    columnHeaders_.clear();
    for (QWidget* host : RequestColumns) {
        ClearChildren(host);
        auto* headerRow = new QWidget(host);
        headerRow->setFixedHeight(kRowHeaderHeight);
        auto* h = new QHBoxLayout(headerRow);
        h->setContentsMargins(4, 0, 2, 0);
        h->setSpacing(2);
        h->addWidget(MakeLabel(headerRow, UiText(WidgetText::SeqCaption, language), 34));
        h->addSpacing(14);
        h->addWidget(MakeLabel(headerRow, UiText(WidgetText::NameCaption, language), 0,
                               Qt::AlignLeft | Qt::AlignVCenter),
                     1);
        h->addWidget(MakeLabel(headerRow, lengthCaption(WidgetText::LengthCaption), lengthWidth));
        h->addWidget(MakeLabel(headerRow, lengthCaption(WidgetText::WidthCaption), lengthWidth));
        h->addWidget(MakeLabel(headerRow, lengthCaption(WidgetText::HeightCaption), lengthWidth));
        h->addWidget(MakeLabel(headerRow, UiText(WidgetText::WeightCaption, language), weightWidth));
        h->addWidget(MakeLabel(headerRow, UiText(WidgetText::NeedCaption, language), 42));
        h->addWidget(MakeLabel(headerRow, UiText(WidgetText::LoadCaption, language), 30));
        headerRow->show();  // no layout shows it: the host may be on screen already
        columnHeaders_.push_back(headerRow);
    }

    // A column is worth having only while every name in it still shows its first characters.
    int nameWidth = 0;
    for (const MoldRecord& mold : page.molds)
        nameWidth = std::max(nameWidth, metrics.horizontalAdvance(mold.name.left(kNameCharsShown)));
    minColumnWidth_ = RequestRowFixedWidth(lengthWidth, weightWidth) + nameWidth + 2;

    rows_.assign(page.molds.size(), MoldRow{});
    ColorSwatches.assign(page.molds.size(), nullptr);
    for (std::int32_t i = 0; i < moldCount_; ++i) {
        const MoldRecord& mold = page.molds[static_cast<std::size_t>(i)];
        MoldRow& r = rows_[static_cast<std::size_t>(i)];
        r.seq = mold.seq;
        r.moldName = mold.name;
        r.swatchFill = 0xFF000000 | MoldBaseColour(page.molds, i);
        r.swatchStroke = GetMoldDisplayColor(page.molds, i);
        r.quantityModel = RequestBoxModel(ControlKind::QuantityBox, unit);
        for (std::size_t k = 0; k < kSpecBoxKinds.size(); ++k) {
            SpecCell& spec = r.specs[k];
            spec.width = kSpecBoxKinds[k] == ControlKind::WeightBox ? weightWidth : lengthWidth;
            spec.model = RequestBoxModel(kSpecBoxKinds[k], unit);
        }
    }
    columnsInUse_ = 0;  // placed afresh by the next arrangement
    specBoxesMade_ = false;
    specsShown_ = false;
    for (std::int32_t i = 0; i < std::min(moldCount_, kRowsMadeAtOnce); ++i)
        MakeRow(i);
}

void LayoutTab::MakeRow(std::int32_t i)
{
    MoldRow& r = rows_[static_cast<std::size_t>(i)];
    if (r.row)
        return;
    const std::uint32_t stripe = i % 2 == 0 ? kEvenStripe : kOddStripe;
    // Placed into its column host by PlaceColumns.
    auto* row = new StripeRow(RequestColumns.front(), stripe, kStripeStroke, QString::number(r.seq));
    row->setObjectName(QStringLiteral("moldRow%1").arg(i));
    row->setFixedHeight(24);
    r.row = row;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(StripeRow::kMargins);
    l->setSpacing(2);
    l->addSpacing(StripeRow::kSeqWidth + l->spacing());  // a layout puts no gap after a spacing

    auto* swatch = new RoundedBox(row, QStringLiteral("swatch%1").arg(i), r.swatchFill, r.swatchStroke);
    r.swatch = swatch;
    swatch->setFixedSize(10, 14);
    swatch->setCursor(Qt::PointingHandCursor);
    swatch->installEventFilter(this);
    ColorSwatches[static_cast<std::size_t>(i)] = swatch;
    l->addWidget(swatch);

    QLabel* name = MakeLabel(row, r.moldName, 0, Qt::AlignLeft | Qt::AlignVCenter);
    name->setObjectName(QStringLiteral("nameLabel%1").arg(i));
    row->setToolTip(r.moldName);  // the name column is short on narrow windows
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    SetTextColour(name, r.swatchStroke);
    r.name = name;
    l->addWidget(name, 1);

    for (SpecCell& spec : r.specs) {
        // Until its box is made, the label is the whole cell: its right margin is the cell's.
        spec.value = MakeLabel(row, spec.text, spec.width);
        spec.value->setContentsMargins(0, 0, kSpecCellMargin, 0);
        SetTextColour(spec.value, kValueLabelColour);
        l->addWidget(spec.value);
    }

    const RowFitColours unjudged = RowFitColoursOf(RowFit::Unjudged);
    r.needFrame = new RoundedBox(row, QStringLiteral("needFrame%1").arg(i), unjudged.fill, unjudged.stroke);
    r.needFrame->setFixedWidth(42);
    auto* needLayout = new QHBoxLayout(r.needFrame);
    needLayout->setContentsMargins(1, 1, 1, 1);
    r.quantity = MakeBox(r.needFrame);
    r.quantity->setObjectName(QStringLiteral("quantityBox%1").arg(i));
    // The need frame's colour shows through the box.
    QPalette clear = r.quantity->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    r.quantity->setPalette(clear);
    r.quantity->SetModel(r.quantityModel);
    r.quantity->control = Ref(ControlKind::QuantityBox, i);
    r.quantity->onCommit = [this, i] { controller_.QuantityEditChange(Ref(ControlKind::QuantityBox, i)); };
    needLayout->addWidget(r.quantity);
    l->addWidget(r.needFrame);

    r.load = MakeLabel(row, QStringLiteral("0"), 30);
    r.load->setObjectName(QStringLiteral("loadLabel%1").arg(i));
    l->addWidget(r.load);
    r.mark = RowMarkOfPage(i);
    if (r.mark)
        ShowMark(r, *r.mark, std::nullopt);
    if (specBoxesMade_)
        MakeSpecBoxes(r, i);
    if (specsShown_)
        ShowSpecCells(r, true);
    row->show();
}

void LayoutTab::ShowMark(MoldRow& r, const RowMark& mark, const std::optional<RowMark>& shown)
{
    // An edit changes few parts of most rows' marks: the parts already shown are left alone.
    if (!shown || shown->loadText != mark.loadText)
        r.load->setText(mark.loadText);
    if (!shown || shown->loadColour != mark.loadColour)
        SetTextColour(r.load, mark.loadColour);
    const RowFitColours colours = RowFitColoursOf(mark.fit);
    static_cast<RoundedBox*>(r.needFrame)->SetColours(colours.fill, colours.stroke);  // same: no paint
    // The box fills the frame, so the pointer finds the box: both say what the mark means.
    if (!shown || shown->needTip != mark.needTip) {
        r.needFrame->setToolTip(mark.needTip);
        r.quantity->setToolTip(mark.needTip);
    }
}

std::optional<RowMark> LayoutTab::RowMarkOfPage(std::int32_t index) const
{
    const LayoutPage* page = controller_.FindPage(layoutId_);
    if (!page || index < 0 || static_cast<std::size_t>(index) >= page->view.rowMarks.size())
        return std::nullopt;
    return page->view.rowMarks[static_cast<std::size_t>(index)];
}

void LayoutTab::ShowSpecCells(MoldRow& r, bool editable)
{
    for (SpecCell& spec : r.specs) {
        if (spec.box)
            spec.box->setVisible(editable);
        spec.value->setVisible(!editable);
    }
}

void LayoutTab::MakeRowsInView()
{
    const std::int32_t columns = std::max<std::int32_t>(1, columnsInUse_);
    const std::int32_t perColumn = std::max(1, (moldCount_ + columns - 1) / columns);
    QWidget* viewport = RequestScroll->viewport();
    bool made = false;
    for (std::int32_t c = 0; c < columns && c < static_cast<std::int32_t>(RequestColumns.size()); ++c) {
        // The column's band the viewport shows, in the column's own coordinates.
        const int top = RequestColumns[static_cast<std::size_t>(c)]->mapFrom(viewport, QPoint(0, 0)).y();
        const int first = std::max(0, (top - kHeaderPitch) / kRowPitch);
        const int last = std::max(0, (top + viewport->height() - kHeaderPitch) / kRowPitch);
        for (std::int32_t j = first; j <= last && j < perColumn; ++j) {
            const std::int32_t i = c * perColumn + j;
            if (i >= moldCount_ || rows_[static_cast<std::size_t>(i)].row)
                continue;
            MakeRow(i);
            PlaceRow(i, columns, perColumn);
            made = true;
        }
    }
    if (made)
        ChainTabOrder();
}

void LayoutTab::PlaceRow(std::int32_t i, std::int32_t columns, std::int32_t perColumn)
{
    QWidget* row = rows_[static_cast<std::size_t>(i)].row;
    QWidget* host = RequestColumns[static_cast<std::size_t>(std::min(i / perColumn, columns - 1))];
    if (row->parentWidget() != host) {
        row->setParent(host);
        row->show();
    }
    row->setGeometry(0, kHeaderPitch + (i % perColumn) * kRowPitch, host->width(), 24);
}

void LayoutTab::MakeSpecBoxes()
{
    for (std::int32_t i = 0; i < moldCount_; ++i)
        if (rows_[static_cast<std::size_t>(i)].row)
            MakeSpecBoxes(rows_[static_cast<std::size_t>(i)], i);
    specBoxesMade_ = true;
    specsShown_ = false;
    ChainTabOrder();
}

void LayoutTab::MakeSpecBoxes(MoldRow& r, std::int32_t i)
{
    // A cell holds the box and its label, one of them on show; it takes the label's place.
    auto* rowLayout = static_cast<QBoxLayout*>(r.row->layout());
    for (std::size_t k = 0; k < kSpecBoxKinds.size(); ++k) {
        SpecCell& spec = r.specs[k];
        if (spec.box)
            continue;
        const ControlKind kind = kSpecBoxKinds[k];
        auto* cell = new QWidget(r.row);
        cell->setFixedWidth(spec.width);
        cell->setStyleSheet(kWhatIfBoxSheet);
        delete rowLayout->replaceWidget(spec.value, cell);
        auto* stack = new QHBoxLayout(cell);
        stack->setContentsMargins(0, 0, kSpecCellMargin, 0);
        spec.box = MakeBox(cell);
        spec.box->setFrame(true);  // a frameless line edit draws no border of its sheet
        spec.box->setObjectName(QStringLiteral("specBox%1_%2").arg(i).arg(static_cast<int>(kind)));
        spec.box->SetModel(spec.model);
        spec.box->control = Ref(kind, i);
        spec.box->onCommit = [this, kind, i] { controller_.MoldSpecEditChange(Ref(kind, i)); };
        spec.value->setContentsMargins(0, 0, 0, 0);
        spec.value->setMinimumWidth(0);
        spec.value->setMaximumWidth(QWIDGETSIZE_MAX);
        stack->addWidget(spec.box);
        stack->addWidget(spec.value);
        // A row made with the boxes on show gets its own ShowSpecCells.
        spec.box->setVisible(false);
        cell->show();
    }
}

void LayoutTab::ShowSpecsEditable()
{
    if (specsEditable_ && !specBoxesMade_)
        MakeSpecBoxes();
    if (specsShown_ == specsEditable_)
        return;
    specsShown_ = specsEditable_;
    for (MoldRow& r : rows_)
        if (r.row)
            ShowSpecCells(r, specsEditable_);
}

void LayoutTab::BuildArmGroups(const LayoutPage& page)
{
    const UiLanguage language = controller_.Language();
    ClearChildren(armList_);
    ArmRadios.clear();
    armRows_.clear();
    armCount_ = static_cast<std::int32_t>(page.arms.size());
    auto* group = new QButtonGroup(armList_);
    group->setExclusive(true);
    auto* list = new QVBoxLayout(armList_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(1);
    const int kindWidth = language == UiLanguage::Chinese ? 56 : 108;

    auto* headerRow = new QWidget(armList_);
    headerRow->setFixedHeight(22);
    auto* h = new QHBoxLayout(headerRow);
    h->setContentsMargins(2, 0, 2, 0);
    h->setSpacing(2);
    h->addSpacing(20);
    h->addWidget(
        MakeLabel(headerRow, UiText(WidgetText::ModelCaption, language), 0, Qt::AlignLeft | Qt::AlignVCenter),
        1);
    h->addWidget(MakeLabel(headerRow, UiText(WidgetText::ArmCaption, language), kindWidth));
    list->addWidget(headerRow);
    list->addSpacing(3);

    for (std::int32_t i = 0; i < armCount_; ++i) {
        const ArmModel& arm = page.arms[static_cast<std::size_t>(i)];
        auto* row = MakeFrame(armList_, QStringLiteral("armRow%1").arg(i),
                              i % 2 == 0 ? kEvenStripe : kOddStripe, kStripeStroke, 0);
        row->setFixedHeight(22);
        row->installEventFilter(this);
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(2, 0, 2, 0);
        l->setSpacing(2);
        auto* radio = new QRadioButton(row);
        radio->setObjectName(QStringLiteral("armRadio%1").arg(i));
        radio->setFixedWidth(20);
        group->addButton(radio, i);
        QObject::connect(radio, &QRadioButton::toggled, this, [this, i](bool checked) {
            if (checked)
                controller_.ArmRadioChange(Ref(ControlKind::ArmRow, i));
        });
        auto* model = MakeLabel(row, arm.model, 0, Qt::AlignLeft | Qt::AlignVCenter);
        model->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        const PageText kind = IsOffsetArm(arm) ? PageText::OffsetArmKind : PageText::StraightArmKind;
        // The model column is cut short on narrow windows ("RS-3800 Twi" for both sides).
        const QString whole = arm.model + QStringLiteral(" | ") + UiText(kind, language);
        row->setToolTip(whole);
        model->setToolTip(whole);
        l->addWidget(radio);
        l->addWidget(model, 1);
        l->addWidget(MakeLabel(row, UiText(kind, language), kindWidth));
        ArmRadios.push_back(radio);
        armRows_.push_back(row);
        list->addWidget(row);
    }
    list->addStretch(1);
}

void LayoutTab::ShowPage(const LayoutPage& page)
{
    const PageStatusView& status = page.view.status;
    // A style sheet set again, even the same one, restyles the badge and its labels, which
    // repaints them and drops their text colours: it comes first, and only when it changes.
    const std::pair<std::uint32_t, std::uint32_t> badgeColours{status.badgeFill, status.badgeStroke};
    if (badgeColours_ != badgeColours) {
        badgeColours_ = badgeColours;
        statusBadge_->setStyleSheet(
            QStringLiteral("QFrame#statusBadge{background:%1;border:1px solid %2;border-radius:6px;}")
                .arg(Css(status.badgeFill), Css(status.badgeStroke)));
    }
    StatusBadgeLabel->setText(status.badgeText);
    SetTextColour(StatusBadgeLabel, status.badgeTextColour);
    StatusLine->setText(status.statusLine);
    StatusLine->setToolTip(status.statusTip);
    SetTextColour(StatusLine, status.statusLineColour);
    specBarVisible_ = status.specNoteVisible;
    specOverrideBar_->setVisible(specBarVisible_);
    SpecOverrideLabel->setText(status.specNote);
    riserBarVisible_ = status.riserNoteVisible;
    riserBar_->setVisible(riserBarVisible_);
    RiserLabel->setText(status.riserNote);
    riserBar_->setToolTip(status.riserNote);  // the arm card is narrow for the whole riser list

    {
        const QSignalBlocker block(ClearanceCombo);
        QStringList current;
        for (int i = 0; i < ClearanceCombo->count(); ++i)
            current << ClearanceCombo->itemText(i);
        if (current != page.view.clearanceItems) {
            ClearanceCombo->clear();
            ClearanceCombo->addItems(page.view.clearanceItems);
            // The list opens as wide as its longest entry, wider than the narrow arm card.
            QAbstractItemView* list = ClearanceCombo->view();
            int widest = 0;
            for (const QString& item : page.view.clearanceItems)
                widest = std::max(widest, list->fontMetrics().horizontalAdvance(item));
            list->setMinimumWidth(widest + kComboListSlack
                                  + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        }
        ClearanceCombo->setCurrentIndex(page.view.clearanceIndex);
        ClearanceCombo->setEnabled(page.view.clearanceEnabled);
        ClearanceCombo->setToolTip(ClearanceCombo->currentText());
    }

    for (std::size_t i = 0; i < rows_.size() && i < page.view.rowMarks.size(); ++i) {
        MoldRow& r = rows_[i];
        if (!r.row)
            continue;  // takes the page's mark when it is made
        const RowMark& mark = page.view.rowMarks[i];
        if (r.mark == mark)
            continue;
        ShowMark(r, mark, r.mark);
        r.mark = mark;
    }

    // The swatches follow the mold list alone: the very list shown last needs no look.
    const bool sameMolds = swatchMolds_.SameList(page.molds);
    swatchMolds_ = page.molds;
    for (std::size_t i = 0; !sameMolds && i < rows_.size() && i < page.molds.size(); ++i) {
        MoldRow& r = rows_[i];
        const std::uint32_t fill = 0xFF000000 | MoldBaseColour(page.molds, static_cast<std::int32_t>(i));
        const std::uint32_t stroke = GetMoldDisplayColor(page.molds, static_cast<std::int32_t>(i));
        if (fill == r.swatchFill && stroke == r.swatchStroke)
            continue;
        r.swatchFill = fill;
        r.swatchStroke = stroke;
        if (!r.swatch)
            continue;  // made in these colours when it comes into view
        static_cast<RoundedBox*>(r.swatch)->SetColours(fill, stroke);
        if (r.name)
            SetTextColour(r.name, stroke);
    }

    specsEditable_ = page.view.specsEditable;
    ShowSpecsEditable();

    for (std::size_t i = 0; i < ArmRadios.size(); ++i) {
        const QSignalBlocker block(ArmRadios[i]);
        ArmRadios[i]->setChecked(static_cast<std::int32_t>(i) == page.selectedArm);
    }

    const ArmInfoPanelState& info = page.view.armInfo;
    armInfoPanel_->setVisible(info.visible);
    if (info.visible) {
        armInfoTitle_->setText(info.title);
        armInfoText_->setText(info.text);
        armInfoPanel_->setGeometry(info.rect);
        armInfoPanel_->raise();
    }

    const ArmModel* arm = SelectedArm(page);
    offsetArm_ = arm && IsOffsetArm(*arm);
    Arrange();
    ShowPanes(page);
}

void LayoutTab::ShowPanes(const LayoutPage& page)
{
    // The row probes' answers come back in many refreshes that change only the request table, and
    // a turn of the simulation changes only the 3D pane.
    const PaneLook look = controller_.PanesLook();
    const PanesToPaint changed = KeepPagePaneInputs(page, look, paneInputs_);
    for (auto [box, pane, ahead] : {std::tuple{UpperPane, ViewPane::Upper2d, &upperAhead_},
                                    std::tuple{LowerPane, ViewPane::Lower2d, &lowerAhead_},
                                    std::tuple{View3dPane, ViewPane::View3d, &view3dAhead_}}) {
        if (!changed.Of(pane))
            continue;
        box->update();
        // Painted meanwhile, while the window's thread goes on with the rest.
        if (box->isVisible())
            ahead->Start(page, look, box->size(), box->devicePixelRatio(), box->font());
    }
}

void LayoutTab::Arrange()
{
    LayoutTabSizes sizes;
    sizes.width = static_cast<float>(width() - 2 * kPadding);
    sizes.height = static_cast<float>(height() - 2 * kPadding);
    sizes.moldCount = moldCount_;
    sizes.armCount = armCount_;
    sizes.columnCount = static_cast<std::int32_t>(RequestColumns.size());
    sizes.specBarVisible = specBarVisible_;
    sizes.riserBarVisible = riserBarVisible_;
    sizes.offsetArm = offsetArm_;
    sizes.scrollBarExtent = static_cast<float>(PageScroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // The column count follows the request card's width (which it does not change); the band's
    // height follows the rows the count gives.
    const float cardWidth = ArrangeLayoutTab(sizes).requestCard.width();
    const int tableWidth = static_cast<int>(cardWidth) - 2 * kRequestCardMargin
                           - RequestScroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const std::int32_t columns = RequestColumnsFitting(
        static_cast<float>(tableWidth), static_cast<float>(minColumnWidth_), sizes.columnCount);
    columnsInUse_ = columns;
    sizes.columnCount = columns;
    const LayoutTabGeometry g = ArrangeLayoutTab(sizes);
    // The page scrolls only where the geometry says it must: a size a hair over the tab's from
    // rounding would show a scroll bar for nothing.
    const auto whole = [](double length) {
        return static_cast<int>(std::ceil(length - 0.01)) + 2 * kPadding;
    };
    PageScroll->setGeometry(rect());
    pageContent_->resize(whole(g.content.width()), whole(g.content.height()));
    const QPoint origin(kPadding, kPadding);
    viewArea_->setGeometry(g.viewArea.toRect().translated(origin));
    requestArea_->setGeometry(g.requestArea.toRect().translated(origin));
    requestCard_->setGeometry(g.requestCard.toRect());
    armCard_->setGeometry(g.armCard.toRect());
    upperCard_->setGeometry(g.upperPaneCard.toRect());
    lowerCard_->setGeometry(g.lowerPaneCard.toRect());
    lowerCard_->setVisible(g.lowerPaneVisible);
    view3dCard_->setGeometry(g.view3dCard.toRect());

    requestCard_->layout()->activate();
    FollowTableSlot();
    PlaceColumns();
}

void LayoutTab::FollowTableSlot()
{
    RequestScroll->setGeometry(QRect(tableSlot_->mapTo(requestArea_, QPoint(0, 0)), tableSlot_->size()));
}

void LayoutTab::PlaceColumns()
{
    const int scrollWidth = RequestScroll->viewport()->width();
    const std::int32_t columns = std::max<std::int32_t>(1, columnsInUse_);
    const RequestColumnsGeometry geometry =
        PlaceRequestColumns(static_cast<float>(scrollWidth), moldCount_, columns);
    requestTableHost_->setGeometry(geometry.tableHost.toRect());
    requestTableHost_->setFixedSize(geometry.tableHost.toRect().size());
    for (std::size_t c = 0; c < RequestColumns.size(); ++c) {
        const bool used = c < geometry.columns.size();
        RequestColumns[c]->setVisible(used);
        if (used)
            RequestColumns[c]->setGeometry(geometry.columns[c].toRect());
        if (c < columnHeaders_.size())
            columnHeaders_[c]->setGeometry(0, 0, RequestColumns[c]->width(), kRowHeaderHeight);
    }
    // Molds go down the first column, then the next, in their order.
    const std::int32_t perColumn = std::max(1, (moldCount_ + columns - 1) / columns);
    bool moved = false;
    for (std::int32_t i = 0; i < moldCount_; ++i) {
        QWidget* row = rows_[static_cast<std::size_t>(i)].row;
        if (!row)
            continue;
        moved = moved
                || row->parentWidget()
                       != RequestColumns[static_cast<std::size_t>(std::min(i / perColumn, columns - 1))];
        PlaceRow(i, columns, perColumn);
    }
    if (moved)
        ChainTabOrder();  // a new parent puts a row's boxes at the end of the focus chain
    MakeRowsInView();
}

void LayoutTab::ChainTabOrder()
{
    // Reading order: the request table mold by mold (what-if boxes, then the quantity), the arm
    // list, then the Clearance choice, whatever order the controls were made or moved in.
    std::vector<QWidget*> chain;
    for (const MoldRow& r : rows_) {
        for (const SpecCell& spec : r.specs)
            if (spec.box)
                chain.push_back(spec.box);
        if (r.quantity)
            chain.push_back(r.quantity);
    }
    chain.insert(chain.end(), ArmRadios.begin(), ArmRadios.end());
    chain.push_back(ClearanceCombo);
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void LayoutTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (Resized)
        Resized();
    Arrange();
}

void LayoutTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Arrange();
}

bool LayoutTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == RequestScroll->viewport() && event->type() == QEvent::Resize)
        PlaceColumns();
    if (watched == requestTableHost_ && event->type() == QEvent::Move)
        MakeRowsInView();  // scrolled
    if (watched == tableSlot_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        FollowTableSlot();
    const auto row = std::find(armRows_.begin(), armRows_.end(), watched);
    if (row != armRows_.end()) {
        const auto index = static_cast<std::int32_t>(row - armRows_.begin());
        if (event->type() == QEvent::Enter)
            controller_.ShowArmInfoPanel(layoutId_, Ref(ControlKind::ArmRow, index), index);
        else if (event->type() == QEvent::Leave)
            controller_.HideArmInfoPanel(layoutId_);
    }
    const auto swatch = std::find(ColorSwatches.begin(), ColorSwatches.end(), watched);
    if (swatch != ColorSwatches.end() && event->type() == QEvent::MouseButtonPress) {
        if (SwatchClicked)
            SwatchClicked(static_cast<std::int32_t>(swatch - ColorSwatches.begin()));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

LayoutTab::SpecCell* LayoutTab::FindSpecCell(const ControlRef& control, const SpecKinds& kinds)
{
    return const_cast<SpecCell*>(std::as_const(*this).FindSpecCell(control, kinds));
}

const LayoutTab::SpecCell* LayoutTab::FindSpecCell(const ControlRef& control, const SpecKinds& kinds) const
{
    if (control.index < 0 || static_cast<std::size_t>(control.index) >= rows_.size())
        return nullptr;
    const auto k = std::find(kinds.begin(), kinds.end(), control.kind);
    if (k == kinds.end())
        return nullptr;
    return &rows_[static_cast<std::size_t>(control.index)].specs[static_cast<std::size_t>(k - kinds.begin())];
}

NumberBox* LayoutTab::FindNumberBox(const ControlRef& control) const
{
    if (control.kind == ControlKind::QuantityBox)
        return control.index >= 0 && static_cast<std::size_t>(control.index) < rows_.size()
                   ? rows_[static_cast<std::size_t>(control.index)].quantity
                   : nullptr;
    const SpecCell* spec = FindSpecCell(control, kSpecBoxKinds);
    return spec ? spec->box : nullptr;
}

std::optional<NumberBoxModel> LayoutTab::ReadBox(const ControlRef& control) const
{
    if (const NumberBox* box = FindNumberBox(control))
        return box->Model();
    if (const MoldRow* r = FindQuantityRow(control))
        return r->quantityModel;
    if (const SpecCell* spec = FindSpecCell(control, kSpecBoxKinds))
        return spec->model;
    return std::nullopt;
}

bool LayoutTab::WriteBox(const ControlRef& control, const NumberBoxModel& model)
{
    // One look per box: a refill writes five of them on every row it changes.
    if (control.kind == ControlKind::QuantityBox) {
        MoldRow* r = const_cast<MoldRow*>(FindQuantityRow(control));
        if (r && r->quantity)
            r->quantity->SetModel(model);
        else if (r)
            r->quantityModel = model;
        return r != nullptr;
    }
    SpecCell* spec = FindSpecCell(control, kSpecBoxKinds);
    if (spec && spec->box)
        spec->box->SetModel(model);
    else if (spec)
        spec->model = model;
    return spec != nullptr;
}

const LayoutTab::MoldRow* LayoutTab::FindQuantityRow(const ControlRef& control) const
{
    if (control.kind != ControlKind::QuantityBox || control.index < 0
        || static_cast<std::size_t>(control.index) >= rows_.size())
        return nullptr;
    return &rows_[static_cast<std::size_t>(control.index)];
}

QWidget* LayoutTab::Control(const ControlRef& control) const
{
    const auto inRange = [&](std::size_t size) {
        return control.index >= 0 && static_cast<std::size_t>(control.index) < size;
    };
    switch (control.kind) {
    case ControlKind::PageRoot: return const_cast<LayoutTab*>(this);
    case ControlKind::UpperPane: return UpperPane;
    case ControlKind::LowerPane: return LowerPane;
    case ControlKind::View3dPane: return View3dPane;
    case ControlKind::ClearanceCombo: return ClearanceCombo;
    case ControlKind::ArmRow:
        return inRange(armRows_.size()) ? armRows_[static_cast<std::size_t>(control.index)] : nullptr;
    case ControlKind::ColorSwatch:
        return inRange(ColorSwatches.size()) ? ColorSwatches[static_cast<std::size_t>(control.index)]
                                             : nullptr;
    case ControlKind::LoadLabel:
        return inRange(rows_.size()) ? rows_[static_cast<std::size_t>(control.index)].load : nullptr;
    case ControlKind::NeedFrame:
        return inRange(rows_.size()) ? rows_[static_cast<std::size_t>(control.index)].needFrame : nullptr;
    case ControlKind::LengthLabel:
    case ControlKind::WidthLabel:
    case ControlKind::HeightLabel:
    case ControlKind::WeightLabel: {
        const SpecCell* spec = FindSpecCell(control, kSpecLabelKinds);
        return spec ? spec->value : nullptr;
    }
    default: return FindNumberBox(control);
    }
}

QString LayoutTab::ControlText(const ControlRef& control) const
{
    if (auto* label = qobject_cast<QLabel*>(Control(control)))
        return label->text();
    if (const SpecCell* spec = FindSpecCell(control, kSpecLabelKinds))
        return spec->text;  // a row not made yet
    if (control.kind == ControlKind::LoadLabel && control.index >= 0
        && static_cast<std::size_t>(control.index) < rows_.size())
        return RowMarkOfPage(control.index).value_or(RowMark{}).loadText;  // a row not made yet
    if (const std::optional<NumberBoxModel> box = ReadBox(control))
        return box->text;
    if (control.kind == ControlKind::ClearanceCombo)
        return ClearanceCombo->currentText();
    return {};
}

void LayoutTab::SetControlText(const ControlRef& control, const QString& text)
{
    if (SpecCell* spec = FindSpecCell(control, kSpecLabelKinds)) {
        spec->text = text;  // what a row made later shows
        if (spec->value)
            spec->value->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(Control(control))) {
        label->setText(text);
    }
}

std::int32_t LayoutTab::ItemIndex(const ControlRef& control) const
{
    if (control.kind == ControlKind::ClearanceCombo)
        return ClearanceCombo->currentIndex();
    return -1;
}

void LayoutTab::WirePaneMouse()
{
    // Pixels local to the pane go to the controller; it reads the pane's size from the host.
    const auto x = [](const QSinglePointEvent* e) { return static_cast<float>(e->position().x()); };
    const auto y = [](const QSinglePointEvent* e) { return static_cast<float>(e->position().y()); };
    for (PaneBox* pane : {UpperPane, LowerPane}) {
        const ControlRef ref = Ref(pane == UpperPane ? ControlKind::UpperPane : ControlKind::LowerPane);
        pane->MouseDown = [this, ref, x, y](QMouseEvent* e) {
            controller_.Layout2dMouseDown(ref, ButtonOf(e->button()), x(e), y(e));
        };
        pane->MouseMove = [this, ref, x, y](QMouseEvent* e) {
            controller_.Layout2dMouseMove(ref, x(e), y(e));
        };
        pane->MouseUp = [this, ref, x, y](QMouseEvent* e) {
            controller_.Layout2dMouseUp(ref, ButtonOf(e->button()), x(e), y(e));
        };
    }
    const ControlRef view3d = Ref(ControlKind::View3dPane);
    View3dPane->MouseDown = [this, view3d, x, y](QMouseEvent* e) {
        controller_.Layout3dMouseDown(view3d, ButtonOf(e->button()), x(e), y(e));
    };
    View3dPane->MouseMove = [this, view3d, x, y](QMouseEvent* e) {
        controller_.Layout3dMouseMove(view3d, x(e), y(e));
    };
    View3dPane->MouseUp = [this, view3d, x, y](QMouseEvent* e) {
        controller_.Layout3dMouseUp(view3d, ButtonOf(e->button()), x(e), y(e));
    };
    View3dPane->MouseWheel = [this, view3d](QWheelEvent* e) {
        if (controller_.Layout3dMouseWheel(view3d, e->angleDelta().y()))
            e->accept();
        else
            e->ignore();
    };
}

void LayoutTab::PaintPane2d(QPainter& painter, QSize size, ViewPane pane) const
{
    const LayoutPage* page = controller_.FindPage(layoutId_);
    if (!page) {
        PaintMessage(painter, size, UiText(WidgetText::TabNotFound, controller_.Language()));
        return;
    }
    PagePaneAhead& ahead = pane == ViewPane::Lower2d ? lowerAhead_ : upperAhead_;
    const PaneLook look = controller_.PanesLook();
    if (!ahead.Paint(painter, size, *page, look))
        PaintPage2dPane(painter, size, *page, pane, look);
}

void LayoutTab::PaintPane3d(QPainter& painter, QSize size) const
{
    const LayoutPage* page = controller_.FindPage(layoutId_);
    if (!page) {
        PaintMessage(painter, size, UiText(WidgetText::TabNotFound, controller_.Language()));
        return;
    }
    const PaneLook look = controller_.PanesLook();
    if (!view3dAhead_.Paint(painter, size, *page, look))
        PaintPage3dPane(painter, size, *page, look);
}
