/*
 * Builds the settings card once, with empty captions, and fills it whenever Show is given a view.
 * Input travels the other way: Apply, a committed box and a pressed unit segment each call the
 * controller and change nothing here themselves. The result comes back through Show,
 * ShowUnitSwitch or SetStatus, so the widgets display state but do not decide it.
 */
#include "ui/widgets/SettingsTabWidget.h"

#include "drawing/Canvas.h"
#include "ui/core/MainController.h"
#include "ui/widgets/HvButton.h"
#include "ui/widgets/MasterdataEditor.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace {

// One half of the unit switch: a rounded segment with a centred caption.
class UnitSegment : public QWidget {
public:
    UnitSegment(const QString& caption, std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), caption_(caption), onClick_(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(54, 26);
    }
    // Changes the look without calling onClick_, so showing a unit cannot set off another unit
    // change.
    void SetSelected(bool selected)
    {
        selected_ = selected;
        update();
    }
    bool Selected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Fill and caption swap roles: white text on the heading colour when selected, slate text
        // on white when not.
        painter.setBrush(ArgbColour(selected_ ? kHeadingColour : kWhiteColour));
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
        painter.setPen(ArgbColour(selected_ ? kWhiteColour : kSlateColour));
        painter.drawText(rect(), Qt::AlignCenter, caption_);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Acts on the press, not the release, and leaves selected_ alone; the segment changes its
        // look when SetSelected is called.
        if (event->button() == Qt::LeftButton && onClick_)
            onClick_();
    }

private:
    QString caption_;
    std::function<void()> onClick_;
    bool selected_ = false;
};

// The switch's track: a light rounded rectangle behind the two segments.
class SwitchTrack : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ArgbColour(kQuietBorderColour), 1));
        painter.setBrush(ArgbColour(kPaleFillColour));
        // A 1-pixel pen is centred on the outline, so without the half-pixel inset half of the
        // border would fall outside the widget and be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
};

// Adds a gap of topMargin and then a row 34 high to the column. Callers cast the row's layout back
// to QHBoxLayout to reach addStretch, so it must stay of that type.
QWidget* MakeRow(QWidget* parent, QVBoxLayout* column, int topMargin)
{
    auto* row = new QWidget(parent);
    row->setFixedHeight(34);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    column->addSpacing(topMargin);
    column->addWidget(row);
    return row;
}

}  // namespace

SettingsTabWidget::SettingsTabWidget(MainController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller)
{
    setObjectName(QStringLiteral("SettingsContent"));
    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(18, 18, 18, 18);

    auto* card = new CardFrame(this);
    // The fixed parts add up to 260: margins 12 + 14, heading 28, four rows of 8 + 34, then 10 +
    // 28 for the status line. The last 8 go to the closing stretch, so a further row needs a
    // taller card.
    card->setFixedHeight(268);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 14);
    column->setSpacing(0);
    content->addWidget(card);
    // Takes the remaining height, which keeps the card at the top of the tab.
    content->addStretch(1);

    heading_ = new QLabel(card);
    heading_->setFixedHeight(28);
    ApplyHeadingStyle(heading_);
    column->addWidget(heading_);

    QWidget* buttonRow = MakeRow(card, column, 8);
    spacer_ = new QWidget(buttonRow);
    spacer_->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyButton_ = new HvButton(QString(), buttonRow);
    applyButton_->setObjectName(QStringLiteral("ApplySettingsButton"));
    applyButton_->setFixedHeight(30);
    ApplyButtonRole(applyButton_, ButtonRole::Primary);
    QObject::connect(applyButton_, &QPushButton::clicked, this, [this] { controller_.ApplySettingsClick(); });
    buttonRow->layout()->addWidget(spacer_);
    buttonRow->layout()->addWidget(applyButton_);
    static_cast<QHBoxLayout*>(buttonRow->layout())->addStretch(1);

    // Label and box are taken as references to pointers, so each call sets the member fields
    // passed to it. The objects belong to their row through Qt's parent relation.
    auto addClearanceRow = [&](QLabel*& label, NumberBox*& box, SettingsField field) {
        QWidget* row = MakeRow(card, column, 8);
        label = new QLabel(row);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        box = new NumberBox(row);
        box->setObjectName(field == SettingsField::MinClearance ? QStringLiteral("MinClearanceBox")
                                                                : QStringLiteral("TargetClearanceBox"));
        box->setFixedSize(88, 28);
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The field number inside the reference is what tells the two boxes apart.
        box->control = ControlRef{ControlKind::SettingsControl, 0, static_cast<std::int32_t>(field), 0};
        // The tab's values are taken together: Enter, or leaving a box changed, applies them.
        box->onCommit = [this] { controller_.ApplySettingsClick(); };
        row->layout()->addWidget(label);
        row->layout()->addWidget(box);
        static_cast<QHBoxLayout*>(row->layout())->addStretch(1);
    };
    addClearanceRow(minLabel_, minBox_, SettingsField::MinClearance);
    addClearanceRow(targetLabel_, targetBox_, SettingsField::TargetClearance);

    QWidget* unitRow = MakeRow(card, column, 8);
    unitLabel_ = new QLabel(unitRow);
    unitLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* holder = new QWidget(unitRow);
    holder->setFixedSize(116, 34);
    auto* track = new SwitchTrack(holder);
    // The segments are 54 wide at x = 2 and x = 56, so they touch and end at 110, leaving a
    // 2-pixel rim in the 112-wide track. In height 2 + 26 + 2 gives 30. Changing the segment size
    // means changing these numbers too.
    track->setGeometry(0, 2, 112, 30);
    mmSegment_ = new UnitSegment(
        QStringLiteral("mm"), [this] { controller_.UnitMmClick(); }, track);
    mmSegment_->move(2, 2);
    inchSegment_ = new UnitSegment(
        QStringLiteral("inch"), [this] { controller_.UnitInchClick(); }, track);
    inchSegment_->move(56, 2);
    unitRow->layout()->addWidget(unitLabel_);
    unitRow->layout()->addWidget(holder);
    static_cast<QHBoxLayout*>(unitRow->layout())->addStretch(1);

    column->addSpacing(10);
    statusLabel_ = new QLabel(card);
    statusLabel_->setObjectName(QStringLiteral("SettingsStatusLabel"));
    statusLabel_->setFixedHeight(28);
    statusLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = statusLabel_->palette();
    palette.setColor(QPalette::WindowText, ArgbColour(kSlateColour));
    statusLabel_->setPalette(palette);
    column->addWidget(statusLabel_);
    column->addStretch(1);
}

void SettingsTabWidget::Show(const SettingsTabView& view)
{
    heading_->setText(view.heading);
    spacer_->setFixedWidth(view.labelWidth);
    applyButton_->setText(view.applyText);
    applyButton_->setFixedWidth(view.applyWidth);
    // One width for the three labels and the spacer keeps the boxes, the switch and the button in
    // one column, whichever language the captions are in.
    for (QLabel* label : {minLabel_, targetLabel_, unitLabel_})
        label->setFixedWidth(view.labelWidth);
    minLabel_->setText(view.minCaption);
    targetLabel_->setText(view.targetCaption);
    unitLabel_->setText(view.unitCaption);
    minBox_->SetModel(view.minBox);
    targetBox_->SetModel(view.targetBox);
    ShowUnitSwitch(view.unit);
    statusLabel_->setText(view.status);
}

void SettingsTabWidget::ShowUnitSwitch(LengthUnit unit)
{
    // The casts hold because the constructor makes both as UnitSegment. The members are plain
    // QWidget pointers because that class is local to this file.
    static_cast<UnitSegment*>(mmSegment_)->SetSelected(unit == LengthUnit::Millimetre);
    static_cast<UnitSegment*>(inchSegment_)->SetSelected(unit == LengthUnit::Inch);
}

void SettingsTabWidget::SetStatus(const QString& text)
{
    statusLabel_->setText(text);
}

NumberBox* SettingsTabWidget::Box(SettingsField field) const
{
    // Any field other than MinClearance yields the target box, so a new settings field would need
    // its own case here.
    return field == SettingsField::MinClearance ? minBox_ : targetBox_;
}
