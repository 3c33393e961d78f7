/*
 * Shows a small titled grid of colour swatches inside its parent widget and reports which one was
 * pressed. ShowView stores the view it is given, and painting, hit testing and the cursor all read
 * that stored copy through SwatchRect, so what is drawn and what can be pressed stay in line. A
 * pick goes out through the SwatchPicked callback; the popup does not hide itself.
 */
#include "ui/widgets/ColorPopupWidget.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kPadLeft = 9;
constexpr int kPadTop = 7;
constexpr int kTitleHeight = 20;
// 7 + 20 + 6 = 33 pixels from the top, leaving a 6 pixel gap under the title.
constexpr int kGridTop = kPadTop + kTitleHeight + 6;

}  // namespace

ColorPopupWidget::ColorPopupWidget(QWidget* parent) : QFrame(parent)
{
    // The style sheet below selects by this name. The title label is a QFrame too, so a plain
    // QFrame rule would give it a border as well.
    setObjectName(QStringLiteral("ColorPopup"));
    setFixedSize(kColorPopupWidth, kColorPopupHeight);
    // Without tracking, move events come only while a button is held and the cursor would not
    // follow the hover.
    setMouseTracking(true);
    setStyleSheet(
        QStringLiteral("QFrame#ColorPopup{background:#FFFFFF;border:1px solid #CBD5E1;border-radius:8px;}"));
    title_ = new QLabel(this);
    title_->setGeometry(kPadLeft, kPadTop, kColorPopupWidth - 2 * kPadLeft, kTitleHeight);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title_->setStyleSheet(QStringLiteral("color:#696969;"));
    hide();
}

void ColorPopupWidget::ShowView(const ColorPopupView& view)
{
    view_ = view;
    title_->setText(view.title);
    // The label has a fixed width, so the tooltip gives the full text of a title that does not
    // fit.
    title_->setToolTip(view.title);
    // The position is in the parent's coordinates, as for any child widget.
    move(view.position);
    show();
    raise();
    // Needed when the popup is already visible and just its swatches changed.
    update();
}

// Fills row by row: index kColorSwatchesPerRow is the first swatch of the second row.
QRect ColorPopupWidget::SwatchRect(std::int32_t index) const
{
    const int col = index % kColorSwatchesPerRow;
    const int row = index / kColorSwatchesPerRow;
    return QRect(kPadLeft + col * kColorSwatchPitch, kGridTop + row * kColorSwatchPitch, kColorSwatchSize,
                 kColorSwatchSize);
}

// Returns -1 in the gaps between swatches and outside the grid, so callers must check before
// indexing.
std::int32_t ColorPopupWidget::SwatchAt(QPoint point) const
{
    for (std::size_t i = 0; i < view_.swatches.size(); ++i)
        if (SwatchRect(static_cast<std::int32_t>(i)).contains(point))
            return static_cast<std::int32_t>(i);
    return -1;
}

void ColorPopupWidget::paintEvent(QPaintEvent* event)
{
    // The base class draws first; the swatches then go on top of the frame.
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < view_.swatches.size(); ++i) {
        const ColorSwatchView& s = view_.swatches[i];
        // The half-pixel inset puts a 1 pixel outline on pixel centres, which keeps it sharp under
        // antialiasing.
        const QRectF r = QRectF(SwatchRect(static_cast<std::int32_t>(i))).adjusted(0.5, 0.5, -0.5, -0.5);
        QPen pen(QColor::fromRgba(s.stroke));
        pen.setWidthF(s.strokeWidth);
        painter.setPen(pen);
        painter.setBrush(QColor::fromRgba(s.fill));
        painter.drawRoundedRect(r, 3, 3);
    }
}

void ColorPopupWidget::mousePressEvent(QMouseEvent* event)
{
    event->accept();  // a press inside the popup never reaches the page below
    if (event->button() != Qt::LeftButton)
        return;
    const std::int32_t index = SwatchAt(event->position().toPoint());
    // A disabled swatch is drawn but ignores presses.
    if (index < 0 || !view_.swatches[static_cast<std::size_t>(index)].enabled)
        return;
    // The callback is optional; the index counts into the swatches of the last view shown.
    if (SwatchPicked)
        SwatchPicked(index);
}

void ColorPopupWidget::mouseMoveEvent(QMouseEvent* event)
{
    const std::int32_t index = SwatchAt(event->position().toPoint());
    const bool pickable = index >= 0 && view_.swatches[static_cast<std::size_t>(index)].enabled;
    // The hand appears under the same condition that lets a left press pick.
    setCursor(pickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
