#include "ui/widgets/MasterdataEditor.h"

#include "app/AppProfile.h"
#include "drawing/MasterdataPreview.h"
#include "ui/core/MainController.h"
#include "ui/core/MasterdataTexts.h"
#include "ui/widgets/HvButton.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/WidgetTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr std::uint32_t kTabBackground = 0xFFF4F7F8;
constexpr std::uint32_t kCardFill = 0xFFEEF4F8;
constexpr std::uint32_t kCardStroke = 0xFF4F7893;
constexpr std::uint32_t kStatusColour = 0xFF365B73;
constexpr std::uint32_t kMutedColour = 0xFF696969;

QColor ToQColor(std::uint32_t argb)
{
    return QColor::fromRgba(argb);
}

void SetTextColour(QWidget* widget, std::uint32_t argb)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, ToQColor(argb));
    palette.setColor(QPalette::Text, ToQColor(argb));
    widget->setPalette(palette);
}

QLabel* MakeLabel(const QString& text, QWidget* parent, Qt::Alignment alignment, int width = 0)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(alignment);
    if (width > 0)
        label->setFixedWidth(width);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// One grid row: its background in the grid colours and a click that selects its record.
class GridRow : public QWidget {
public:
    GridRow(std::int32_t record, std::function<void(std::int32_t)> onClick, QWidget* parent)
        : QWidget(parent), record_(record), onClick_(std::move(onClick))
    {
        SetSelected(false);
    }
    void SetSelected(bool selected)
    {
        colours_ = MasterdataRowColoursFor(record_, selected);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(ToQColor(colours_.stroke), 1));
        painter.setBrush(ToQColor(colours_.fill));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && onClick_)
            onClick_(record_);
    }

private:
    std::int32_t record_;
    std::function<void(std::int32_t)> onClick_;
    MasterdataRowColours colours_;
};

// The preview pane: paints the selected record and turns the view while dragged.
class PreviewPane : public QWidget {
public:
    PreviewPane(MainController& controller, QWidget* parent) : QWidget(parent), controller_(controller)
    {
        setObjectName(QStringLiteral("MasterdataPreviewBox"));
        setMinimumSize(120, 120);
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const MainFormState& state = controller_.State();
        const MasterdataEditorState& editor = controller_.MasterdataEditor();
        MasterdataPreviewData preview;
        preview.subject = editor.GridMode == 1 ? PreviewSubject::Arms : PreviewSubject::Molds;
        preview.molds = state.Masterdata.molds;
        preview.arms = state.Masterdata.arms;
        preview.selected = editor.SelectedGridRow;
        MasterdataPreviewOptions options;
        options.angleH = editor.PreviewAngleH;
        options.angleV = editor.PreviewAngleV;
        options.language = controller_.Language();
        options.unit = controller_.DisplayUnit();
        options.dataFolder = controller_.Profile().dataFolder;
        QPainter painter(this);
        DrawMasterdataPreview(painter, size(), preview, options);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const MouseButton button = event->button() == Qt::LeftButton    ? MouseButton::Left
                                   : event->button() == Qt::RightButton ? MouseButton::Right
                                                                        : MouseButton::Other;
        controller_.PreviewMouseDown(button, static_cast<float>(event->position().x()),
                                     static_cast<float>(event->position().y()));
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        controller_.PreviewMouseMove(static_cast<float>(event->position().x()),
                                     static_cast<float>(event->position().y()));
    }
    void mouseReleaseEvent(QMouseEvent*) override { controller_.PreviewMouseUp(); }

private:
    MainController& controller_;
};

}  // namespace

void CardFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ToQColor(kCardStroke), 2));
    painter.setBrush(ToQColor(kCardFill));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
}

QWidget* MakeTabBackground(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, ToQColor(kTabBackground));
    page->setPalette(palette);
    return page;
}

MasterdataEditor::MasterdataEditor(MainController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller)
{
    setObjectName(QStringLiteral("MasterdataRoot"));
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(12);

    auto* gridPanel = new CardFrame(this);
    gridPanel->setObjectName(QStringLiteral("MasterdataGridPanel"));
    gridPanel->setFixedWidth(680);
    auto* gridLayout = new QVBoxLayout(gridPanel);
    gridLayout->setContentsMargins(10, 8, 10, 10);
    gridLayout->setSpacing(6);

    auto* topBar = new QWidget(gridPanel);
    topBar->setObjectName(QStringLiteral("MasterdataTopBar"));
    topBar->setFixedHeight(34);
    auto* topLayout = new QHBoxLayout(topBar);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(10);
    statusLabel_ = new QLabel(topBar);
    statusLabel_->setObjectName(QStringLiteral("MasterdataStatusLabel"));
    statusLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetTextColour(statusLabel_, kStatusColour);
    saveButton_ = new HvButton(UiText(MasterdataText::Save, controller.Language()), topBar);
    saveButton_->setObjectName(QStringLiteral("SaveMasterButton"));
    saveButton_->setFixedSize(controller.Language() == UiLanguage::Chinese ? 88 : 96, 30);
    ApplyButtonRole(saveButton_, ButtonRole::Primary);
    QObject::connect(saveButton_, &QPushButton::clicked, this, [this] { controller_.SaveMasterClick(); });
    topLayout->addWidget(statusLabel_, 1);
    topLayout->addWidget(saveButton_);
    gridLayout->addWidget(topBar);

    gridScroll_ = new QScrollArea(gridPanel);
    gridScroll_->setObjectName(QStringLiteral("MasterdataGridScroll"));
    gridScroll_->setWidgetResizable(true);
    gridScroll_->setFrameShape(QFrame::NoFrame);
    gridScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridScroll_->viewport()->setAutoFillBackground(false);
    gridLayout->addWidget(gridScroll_, 1);

    paramPanel_ = new QWidget(gridPanel);
    paramPanel_->setObjectName(QStringLiteral("MasterdataParamPanel"));
    paramPanel_->setFixedHeight(210);
    auto* paramLayout = new QVBoxLayout(paramPanel_);
    paramLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(paramPanel_);

    auto* previewPanel = new CardFrame(this);
    previewPanel->setObjectName(QStringLiteral("MasterdataPreviewPanel"));
    auto* previewLayout = new QVBoxLayout(previewPanel);
    previewLayout->setContentsMargins(12, 8, 12, 12);
    previewLayout->setSpacing(6);
    auto* title = new QLabel(UiText(WidgetText::GeometryPreview, controller.Language()), previewPanel);
    title->setFixedHeight(34);
    ApplyHeadingStyle(title);
    previewBox_ = new PreviewPane(controller, previewPanel);
    previewLayout->addWidget(title);
    previewLayout->addWidget(previewBox_, 1);

    root->addWidget(gridPanel);
    root->addWidget(previewPanel, 1);
}

NumberBox* MasterdataEditor::MakeBox(const MasterdataBoxView& view, ControlKind kind, Qt::Alignment alignment,
                                     QWidget* parent)
{
    auto* box = new NumberBox(parent);
    box->setObjectName(QStringLiteral("MasterdataBox%1").arg(view.tag));
    box->setFixedWidth(std::max(view.width - 2, 8));
    box->setAlignment(alignment);
    box->SetModel(view.box);
    const ControlRef ref{kind, 0, view.tag};
    box->onCommit = [this, ref] { controller_.MasterdataGridEditChange(ref); };
    return box;
}

QWidget* MasterdataEditor::BuildGroup(const MasterdataGroupView& group, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    if (!group.title.isEmpty()) {
        auto* title = MakeLabel(group.title, holder, Qt::AlignLeft | Qt::AlignVCenter);
        title->setFixedHeight(28);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        SetTextColour(title, 0xFF1D4E6B);
        layout->addWidget(title);
    }

    // Header and rows share one column plan: leading, name filling, boxes at their widths.
    auto addColumns = [](QHBoxLayout* row) {
        row->setContentsMargins(1, 1, 1, 1);
        row->setSpacing(2);
    };
    auto* header = new QWidget(holder);
    header->setFixedHeight(24);
    header->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* headerLayout = new QHBoxLayout(header);
    addColumns(headerLayout);
    headerLayout->addWidget(MakeLabel(group.leadingHeader.text, header, Qt::AlignCenter, group.leadingWidth));
    headerLayout->addWidget(MakeLabel(group.nameHeader.text, header, Qt::AlignLeft | Qt::AlignVCenter), 1);
    std::vector<QLabel*> columnHeaders;
    for (const MasterdataColumn& column : group.columns) {
        columnHeaders.push_back(MakeLabel(column.text, header, Qt::AlignCenter, column.width - 2));
        headerLayout->addWidget(columnHeaders.back());
    }
    layout->addWidget(header);
    std::vector<std::vector<NumberBox*>> columnBoxes(group.columns.size());

    if (group.rows.empty() && !group.emptyText.isEmpty()) {
        auto* empty = MakeLabel(group.emptyText, holder, Qt::AlignLeft | Qt::AlignVCenter);
        empty->setFixedHeight(25);
        empty->setContentsMargins(4, 0, 4, 1);
        SetTextColour(empty, kMutedColour);
        layout->addWidget(empty);
    }
    for (const MasterdataRowView& rowView : group.rows) {
        auto* row = new GridRow(
            rowView.record, [this](std::int32_t record) { controller_.MasterdataRowClick(record); }, holder);
        row->setFixedHeight(group.rowHeight);
        auto* rowLayout = new QHBoxLayout(row);
        addColumns(rowLayout);
        auto* leading = MakeLabel(rowView.leading, row, Qt::AlignCenter, group.leadingWidth);
        rowLayout->addWidget(leading);
        auto* name = MakeLabel(rowView.name, row, Qt::AlignLeft | Qt::AlignVCenter);
        name->setContentsMargins(4, 0, 4, 0);
        if (rowView.nameColour != 0)
            SetTextColour(name, rowView.nameColour);
        rowLayout->addWidget(name, 1);
        for (std::size_t k = 0; k < rowView.boxes.size(); ++k) {
            const MasterdataBoxView& boxView = rowView.boxes[k];
            NumberBox* box = MakeBox(boxView, ControlKind::MasterdataBox, Qt::AlignCenter, row);
            box->setFixedHeight(group.rowHeight - 2);
            rowLayout->addWidget(box);
            gridBoxes_[boxView.tag] = box;
            if (k < columnBoxes.size())
                columnBoxes[k].push_back(box);
        }
        rows_[rowView.record] = row;
        layout->addWidget(row);
    }
    // A column keeps its width unless a value (inch lengths have five decimals) would be cut; the
    // name column gives up the room.
    for (std::size_t k = 0; k < columnBoxes.size(); ++k) {
        int width = columnHeaders[k]->width();
        for (const NumberBox* box : columnBoxes[k])
            width = std::max(width, box->WidthShowing(box->text()));
        columnHeaders[k]->setFixedWidth(width);
        for (NumberBox* box : columnBoxes[k])
            box->setFixedWidth(width);
    }
    return holder;
}

void MasterdataEditor::ShowGrid(const MasterdataGridView& grid)
{
    rows_.clear();
    gridBoxes_.clear();
    gridContent_ = new QWidget;
    gridContent_->setObjectName(QStringLiteral("MasterdataGridContent"));
    auto* layout = new QVBoxLayout(gridContent_);
    layout->setContentsMargins(0, 0, 4, 4);
    layout->setSpacing(0);
    if (!grid.noRecordsText.isEmpty()) {
        auto* label = MakeLabel(grid.noRecordsText, gridContent_, Qt::AlignLeft | Qt::AlignVCenter);
        label->setFixedHeight(28);
        layout->addWidget(label);
    }
    for (const MasterdataGroupView& group : grid.groups)
        layout->addWidget(BuildGroup(group, gridContent_));
    layout->addStretch(1);
    for (auto& [record, row] : rows_)
        static_cast<GridRow*>(row)->SetSelected(record == grid.selected);
    // The old content goes once the event that led here is done: its box may be sending it.
    if (QWidget* old = gridScroll_->takeWidget())
        old->deleteLater();
    gridScroll_->setWidget(gridContent_);
}

void MasterdataEditor::ShowPanel(const MasterdataPanelView& panel)
{
    panelBoxes_.clear();
    if (paramContent_) {
        paramContent_->hide();
        paramContent_->deleteLater();
        paramContent_ = nullptr;
    }
    if (panel.empty)
        return;
    for (auto& [record, row] : rows_)
        static_cast<GridRow*>(row)->SetSelected(record == panel.selected);

    paramContent_ = new QWidget(paramPanel_);
    auto* layout = new QVBoxLayout(paramContent_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    auto* title = MakeLabel(panel.title, paramContent_, Qt::AlignLeft | Qt::AlignVCenter);
    title->setFixedHeight(26);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    for (const MasterdataParamRowView& rowView : panel.rows) {
        auto* row = new QWidget(paramContent_);
        row->setFixedHeight(28);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(0);
        rowLayout->addWidget(
            MakeLabel(rowView.label, row, Qt::AlignLeft | Qt::AlignVCenter, panel.labelWidth));
        NumberBox* box =
            MakeBox(rowView.box, ControlKind::MasterdataPanelBox, Qt::AlignRight | Qt::AlignVCenter, row);
        box->setFixedWidth(104);
        rowLayout->addWidget(box);
        rowLayout->addStretch(1);
        panelBoxes_[rowView.box.tag] = box;
        layout->addWidget(row);
    }
    layout->addStretch(1);
    paramPanel_->layout()->addWidget(paramContent_);
    paramContent_->show();
}

void MasterdataEditor::ShowStatus(const MasterdataStatusView& status)
{
    statusLabel_->setText(status.text);
    saveButton_->setText(status.saveCaption);
    saveButton_->setEnabled(status.saveEnabled);
}

void MasterdataEditor::SetStatusText(const QString& text)
{
    statusLabel_->setText(text);
}

void MasterdataEditor::RepaintPreview()
{
    previewBox_->update();
}

NumberBox* MasterdataEditor::FindBox(const ControlRef& control) const
{
    const auto& boxes = control.kind == ControlKind::MasterdataPanelBox ? panelBoxes_ : gridBoxes_;
    if (control.kind != ControlKind::MasterdataBox && control.kind != ControlKind::MasterdataPanelBox)
        return nullptr;
    const auto it = boxes.find(control.index);
    return it == boxes.end() ? nullptr : it->second;
}

QWidget* MasterdataEditor::RowWidget(std::int32_t record) const
{
    const auto it = rows_.find(record);
    return it == rows_.end() ? nullptr : it->second;
}
