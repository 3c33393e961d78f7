/*
 * Builds the masterdata editor: a grid of records with editable boxes, under it a form for the
 * selected record, and beside them a preview that can be turned with the mouse. Content comes in
 * from the controller through ShowGrid, ShowPanel and ShowStatus; clicks, committed boxes and
 * drags go back to it, and no record is changed here. ShowGrid replaces the whole grid, yet a
 * row's widgets are made only when it scrolls into view or is asked for by FindBox or RowWidget.
 * The maps of rows and boxes therefore hold just what has been made so far, and selected_ carries
 * the selection to rows made later.
 */
#include "ui/widgets/MasterdataEditor.h"

#include "app/AppProfile.h"
#include "drawing/Canvas.h"
#include "drawing/MasterdataPreview.h"
#include "ui/core/MainController.h"
#include "ui/core/MasterdataTexts.h"
#include "ui/core/PageStatus.h"
#include "ui/widgets/HvButton.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/WidgetTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace {

constexpr std::uint32_t kRefusedColour = kBlockedLineColour;
// A leading cell's or a label's room beyond its text.
constexpr int kLeadingSlack = 8;
// The detail form under the grid: a title, then up to five rows of a label and a box.
constexpr int kParamTitleHeight = 28;
constexpr int kParamRowHeight = 26;
constexpr int kParamSpacing = 2;
constexpr int kMostParamRows = 5;
// The title plus each row with its gap: five rows take 28 + 5 * (26 + 2) = 168 px, three take 112.
constexpr int ParamPanelHeight(int rows)
{
    return kParamTitleHeight + rows * (kParamRowHeight + kParamSpacing);
}
// The grid keeps its header and this many rows in sight at the window's smallest size.
constexpr int kGridRowsKept = 3;
// A row of 26 px and the 1 px gap that LazyGridRows leaves under it.
constexpr int kGridRowPitch = 27;
constexpr int kGridHeaderHeight = 26;

// Sets both roles because labels draw with WindowText while edit fields draw with Text. The
// palette is a changed copy, so the widget's other colours stay.
void SetTextColour(QWidget* widget, std::uint32_t argb)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, ArgbColour(argb));
    palette.setColor(QPalette::Text, ArgbColour(argb));
    widget->setPalette(palette);
}

// The label lets mouse events through, so a press on a text in a grid row reaches the GridRow
// beneath and selects it. A width of 0 leaves the layout to size the label.
QLabel* MakeLabel(const QString& text, QWidget* parent, Qt::Alignment alignment, int width = 0)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(alignment);
    if (width > 0)
        label->setFixedWidth(width);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Used for the header and for the grid rows alike; different margins or spacing in one of them
// would put the captions out of line with their boxes.
void SetRowMargins(QHBoxLayout* row)
{
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(2);
}

// Finds the widest of many short texts without laying each out: a text's advance is the sum of
// its characters' within the little kerning digits and points may have, so only the texts near
// the widest sum are measured whole.
class TextAdvance {
public:
    explicit TextAdvance(const QFontMetrics& metrics) : metrics_(metrics) {}

    // The texts of column k that may be the widest (at least one while any row has the column).
    std::vector<const QString*> Widest(const std::vector<MasterdataRowView>& rows, std::size_t k)
    {
        // First the sums, then the texts within the slack of the widest: with sums of 40, 38 and
        // 30 and a slack of 4, those of 36 or more stay, so 40 and 38 are returned. The pointers
        // lead into `rows`, which must stay unchanged while the result is used.
        std::vector<std::pair<int, const QString*>> sums;
        int widestSum = -1;
        for (const MasterdataRowView& row : rows) {
            if (k >= row.boxes.size())
                continue;
            const QString& text = row.boxes[k].box.text;
            sums.emplace_back(Sum(text), &text);
            widestSum = std::max(widestSum, sums.back().first);
        }
        std::vector<const QString*> widest;
        for (const auto& [sum, text] : sums)
            if (sum >= widestSum - kKerningSlack)
                widest.push_back(text);
        return widest;
    }

private:
    static constexpr int kKerningSlack = 4;  // px

    // Adds up character widths, each measured once and then cached. A text with a character of
    // code 128 or above is measured whole instead, as the cache does not cover it.
    int Sum(const QString& text)
    {
        int sum = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= kCached)
                return metrics_.horizontalAdvance(text);
            if (cache_[u] < 0)
                cache_[u] = metrics_.horizontalAdvance(c);
            sum += cache_[u];
        }
        return sum;
    }

    static constexpr char16_t kCached = 128;
    QFontMetrics metrics_;
    std::array<int, kCached> cache_ = MakeUnknown();
    // Fills the cache with -1 for "not measured yet". Zeros would pass for real widths and make
    // every sum 0.
    static std::array<int, kCached> MakeUnknown()
    {
        std::array<int, kCached> unknown{};
        unknown.fill(-1);
        return unknown;
    }
};

// One grid row: its background in the grid colours and a click that selects its record.
class GridRow : public QWidget {
public:
    GridRow(std::int32_t record, std::function<void(std::int32_t)> onClick, QWidget* parent)
        : QWidget(parent), record_(record), onClick_(std::move(onClick))
    {
        // Gives the row its colours before it can be painted; makeRow then sets the real
        // selection.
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
        painter.setPen(QPen(ArgbColour(colours_.stroke), 1));
        painter.setBrush(ArgbColour(colours_.fill));
        // A 1 px line is centred on its path, so the rectangle is drawn half a pixel inside: a row
        // 26 px high runs from 0.5 to 25.5 and its border is not cut at the edge.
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

}  // namespace

// A group's rows, made only as they come into view (or are asked for): a grid of thousands of
// molds shows a screenful of widgets, not a box per value of every record. The rows stand one
// under the other at a fixed pitch, as a box layout with spacing 1 would place them.
class LazyGridRows : public QWidget {
public:
    LazyGridRows(const MasterdataGroupView& group,
                 std::function<QWidget*(const MasterdataRowView&, QWidget*)> make, QWidget* parent)
        : QWidget(parent), rows_(group.rows), rowHeight_(group.rowHeight), make_(std::move(make))
    {
        made_.assign(rows_.size(), nullptr);
        const int n = static_cast<int>(rows_.size());
        // The full height is fixed before any row exists, so the scroll bar is right from the
        // start. There is no gap after the last row: three rows of 26 px take 3 * 27 - 1 = 80 px.
        setFixedHeight(n > 0 ? n * Pitch() - 1 : 0);
    }

    std::size_t Count() const { return rows_.size(); }
    const MasterdataRowView& View(std::size_t i) const { return rows_[i]; }
    // Null for a row not made yet. Unlike Row, it makes nothing and does not check the position.
    QWidget* Made(std::size_t i) const { return made_[i]; }

    // The row at position i, made now if it was not yet.
    QWidget* Row(std::size_t i)
    {
        if (i >= made_.size())
            return nullptr;
        if (!made_[i]) {
            made_[i] = make_(rows_[i], this);
            // No layout manages these rows, so each is placed by hand. It must also be shown,
            // since a child added to a parent already on screen starts hidden.
            made_[i]->setGeometry(0, static_cast<int>(i) * Pitch(), width(), rowHeight_);
            made_[i]->show();
        }
        return made_[i];
    }

    // Makes the rows that cross the band [top, bottom) of this widget's own coordinates; true when
    // one was new.
    bool MakeRowsIn(int top, int bottom)
    {
        if (rows_.empty() || bottom <= 0 || top >= height())
            return false;
        // With a pitch of 27, the band [50, 110) gives rows 50 / 27 = 1 to 110 / 27 = 4. A band
        // that starts above this widget is clamped to row 0. When `bottom` falls exactly on a
        // row's start, that row is made too, one more than is in sight.
        const int first = std::max(0, top / Pitch());
        const int last = std::min(static_cast<int>(rows_.size()) - 1, bottom / Pitch());
        bool made = false;
        for (int i = first; i <= last; ++i) {
            // Looked at before the call to Row, which fills the slot and would hide that the row
            // was new.
            made = made || !made_[static_cast<std::size_t>(i)];
            Row(static_cast<std::size_t>(i));
        }
        return made;
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // Only made rows need the new width; the others take the width of the moment when Row
        // makes them.
        for (std::size_t i = 0; i < made_.size(); ++i)
            if (made_[i])
                made_[i]->setGeometry(0, static_cast<int>(i) * Pitch(), width(), rowHeight_);
    }

private:
    int Pitch() const { return rowHeight_ + 1; }

    // A copy, since rows are made long after the view given to ShowGrid may be gone.
    std::vector<MasterdataRowView> rows_;
    int rowHeight_ = 26;
    std::function<QWidget*(const MasterdataRowView&, QWidget*)> make_;
    // Runs parallel to rows_: one slot for each record, null until Row fills it.
    std::vector<QWidget*> made_;
};

namespace {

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
        // The pane keeps no state of its own: records, selection, angles, language and unit are
        // read from the controller at each paint. After a change an update() is enough, which is
        // what RepaintPreview does.
        const MasterdataEditorState& editor = controller_.MasterdataEditor();
        MasterdataPreviewData preview;
        // Any mode other than Arms is drawn as molds.
        preview.subject =
            editor.GridMode == MasterdataMode::Arms ? PreviewSubject::Arms : PreviewSubject::Molds;
        preview.molds = controller_.Masterdata().Data().molds;
        preview.arms = controller_.Masterdata().Data().arms;
        preview.selected = editor.SelectedGridRow;
        MasterdataPreviewOptions options;
        options.angleH = editor.PreviewAngleH;
        options.angleV = editor.PreviewAngleV;
        options.language = controller_.Language();
        options.unit = controller_.DisplayUnit();
        options.dataFolder = controller_.Profile().dataFolder;
        QPainter painter(this);
        DrawMasterdataPreview(painter, size(), preview, options);
        // A small pane shortens or leaves out labels: the tooltip holds them whole.
        const QString tip = MasterdataPreviewToolTip(size(), preview, options);
        // Painting runs again and again during a drag, so the tooltip is set only when its text
        // has changed.
        if (toolTip() != tip)
            setToolTip(tip);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const MouseButton button = event->button() == Qt::LeftButton    ? MouseButton::Left
                                   : event->button() == Qt::RightButton ? MouseButton::Right
                                                                        : MouseButton::Other;
        controller_.PreviewMouseDown(button, static_cast<float>(event->position().x()),
                                     static_cast<float>(event->position().y()));
    }
    // Mouse tracking is left at Qt's default, off, so moves arrive only while a button is held.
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
    painter.setPen(QPen(ArgbColour(kAccentColour), 2));
    painter.setBrush(ArgbColour(kPaleFillColour));
    // Drawn 1 px inside, half the pen's width, so the 2 px border lies wholly within the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
}

QWidget* MakeTabBackground(QWidget* parent)
{
    auto* page = new QWidget(parent);
    // A plain child widget does not paint its palette's Window colour by itself; without this the
    // colour set next would not show.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, ArgbColour(kTabBackgroundColour));
    page->setPalette(palette);
    return page;
}

// Builds only the lasting frame: the top bar, the empty scroll area, the empty form panel and the
// preview. The grid's rows and the form's boxes come with the first ShowGrid and ShowPanel.
MasterdataEditor::MasterdataEditor(MainController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller)
{
    setObjectName(QStringLiteral("MasterdataRoot"));
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(12);

    auto* gridPanel = new CardFrame(this);
    gridPanel->setObjectName(QStringLiteral("MasterdataGridPanel"));
    // The grid side keeps this width, so a wider window gives all its extra room to the preview,
    // added with stretch 1.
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
    SetTextColour(statusLabel_, kSlateColour);
    // A refusal may be longer than the bar: it wraps, and never widens the window.
    statusLabel_->setWordWrap(true);
    statusLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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
    // The grid's content follows the viewport's width. There is no horizontal scroll bar, so the
    // rows have to fit, and the stretching name column takes up the difference.
    gridScroll_->setWidgetResizable(true);
    gridScroll_->setFrameShape(QFrame::NoFrame);
    gridScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridScroll_->viewport()->setAutoFillBackground(false);
    gridLayout->addWidget(gridScroll_, 1);
    // 3 * 27 + 26 = 107 px.
    gridScroll_->setMinimumHeight(kGridRowsKept * kGridRowPitch + kGridHeaderHeight);

    paramPanel_ = new QWidget(gridPanel);
    paramPanel_->setObjectName(QStringLiteral("MasterdataParamPanel"));
    // As tall as the form it shows: the grid above takes the rest.
    paramPanel_->setFixedHeight(ParamPanelHeight(kMostParamRows));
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

// Joins mode, record and field: mode 1, record 12, field 3 give "MasterdataBox1_12_3". Whether the
// box sits in the grid or in the form is not part of the name.
QString MasterdataBoxName(const MasterdataBoxTag& tag)
{
    return QStringLiteral("MasterdataBox%1_%2_%3")
        .arg(static_cast<std::int32_t>(tag.mode))
        .arg(tag.record)
        .arg(tag.field);
}

// Makes the boxes of both the grid and the form; `kind` goes into the reference, so a commit tells
// the controller where the edit was made.
NumberBox* MasterdataEditor::MakeBox(const MasterdataBoxView& view, ControlKind kind, Qt::Alignment alignment,
                                     QWidget* parent)
{
    auto* box = new NumberBox(parent);
    box->setObjectName(MasterdataBoxName(view.tag));
    // 2 px less than the column, as the header captions are, and at least 8 px: a view width of 60
    // gives 58, one of 5 gives 8. Both callers may set another width afterwards.
    box->setFixedWidth(std::max(view.width - 2, 8));
    box->setAlignment(alignment);
    box->SetModel(view.box);
    const ControlRef ref = MasterdataBoxRef(kind, view.tag);
    box->control = ref;
    box->onCommit = [this, ref] { controller_.MasterdataGridEditChange(ref); };
    return box;
}

// Lays out one group from top to bottom: title if it has one, header, then the text for an empty
// group or the rows. No row widget is made here; the group's LazyGridRows is entered in lazyRows_
// and makes them later through makeRow.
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
        SetTextColour(title, kHeadingColour);
        layout->addWidget(title);
    }

    // Header and rows share one column plan: leading, name filling, boxes at their widths.
    auto* header = new QWidget(holder);
    header->setFixedHeight(24);
    header->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* headerLayout = new QHBoxLayout(header);
    SetRowMargins(headerLayout);
    // The leading column ("Straight Arm") widens to its longest text as the value columns do.
    int leadingWidth = group.leadingWidth;
    {
        const QFontMetrics metrics = header->fontMetrics();
        // A given width of 60 and a longest text of 70 px give 78. The result goes to the header
        // and, through makeRow, to each row, so the columns line up.
        leadingWidth =
            std::max(leadingWidth, metrics.horizontalAdvance(group.leadingHeader.text) + kLeadingSlack);
        for (const MasterdataRowView& row : group.rows)
            leadingWidth = std::max(leadingWidth, metrics.horizontalAdvance(row.leading) + kLeadingSlack);
    }
    headerLayout->addWidget(MakeLabel(group.leadingHeader.text, header, Qt::AlignCenter, leadingWidth));
    headerLayout->addWidget(MakeLabel(group.nameHeader.text, header, Qt::AlignLeft | Qt::AlignVCenter), 1);
    std::vector<QLabel*> columnHeaders;
    // The header labels are kept because the measuring below may still widen them.
    for (const MasterdataColumn& column : group.columns) {
        columnHeaders.push_back(MakeLabel(column.text, header, Qt::AlignCenter, column.width - 2));
        headerLayout->addWidget(columnHeaders.back());
    }
    layout->addWidget(header);

    if (group.rows.empty() && !group.emptyText.isEmpty()) {
        auto* empty = MakeLabel(group.emptyText, holder, Qt::AlignLeft | Qt::AlignVCenter);
        empty->setFixedHeight(25);
        empty->setContentsMargins(4, 0, 4, 1);
        SetTextColour(empty, kMutedColour);
        layout->addWidget(empty);
    }
    // Leaves before the measuring, which reads group.rows.front(), and enters nothing in lazyRows_
    // for an empty group.
    if (group.rows.empty())
        return holder;

    // A column keeps its width unless a value (inch lengths have five decimals) would be cut, now
    // or once edited to any value its box takes; the name column gives up the room. Measured on one
    // box, so rows not made yet count too. A list longer than any shown (a riser list) shows whole
    // in its box's tooltip.
    std::vector<int> widths;
    {
        // A hidden box used only for measuring, so the widths include a real box's font and frame.
        // It is gone at the end of this block.
        NumberBox measure(holder);
        measure.hide();
        TextAdvance advance(measure.fontMetrics());
        for (std::size_t k = 0; k < columnHeaders.size(); ++k) {
            int width = columnHeaders[k]->width();
            for (const QString* text : advance.Widest(group.rows, k))
                width = std::max(width, measure.WidthShowing(*text));
            // The first row's limits and decimals stand for the whole column. A maximum of 999.5
            // with two decimals is measured as "999.50", the form it would have once typed.
            if (k < group.rows.front().boxes.size()) {
                const NumberBoxModel& box = group.rows.front().boxes[k].box;
                for (const double bound : {box.minimum, box.maximum})
                    width = std::max(
                        width, measure.WidthShowing(QString::number(bound, 'f', std::max(box.decimals, 0))));
            }
            // The header takes the final width and `widths` hands the same number to each row's
            // box.
            columnHeaders[k]->setFixedWidth(width);
            widths.push_back(width);
        }
    }
    // Runs whenever a row comes into view, long after BuildGroup has returned, so it holds copies
    // of the widths and heights rather than references.
    const auto makeRow = [this, widths, rowHeight = group.rowHeight, leadingWidth](
                             const MasterdataRowView& rowView, QWidget* rows) {
        auto* row = new GridRow(
            rowView.record, [this](std::int32_t record) { controller_.MasterdataRowClick(record); }, rows);
        row->setFixedHeight(rowHeight);
        row->setToolTip(rowView.name);  // the name column is cut short on narrow windows
        auto* rowLayout = new QHBoxLayout(row);
        SetRowMargins(rowLayout);
        rowLayout->addWidget(MakeLabel(rowView.leading, row, Qt::AlignCenter, leadingWidth));
        auto* name = MakeLabel(rowView.name, row, Qt::AlignLeft | Qt::AlignVCenter);
        name->setContentsMargins(4, 0, 4, 0);
        if (rowView.nameColour != 0)
            SetTextColour(name, rowView.nameColour);
        rowLayout->addWidget(name, 1);
        for (std::size_t k = 0; k < rowView.boxes.size(); ++k) {
            const MasterdataBoxView& boxView = rowView.boxes[k];
            NumberBox* box = MakeBox(boxView, ControlKind::MasterdataBox, Qt::AlignCenter, row);
            box->setFixedHeight(rowHeight - 2);
            // A box beyond the header's columns keeps the width MakeBox gave it.
            if (k < widths.size())
                box->setFixedWidth(widths[k]);
            box->HoldCutTextInToolTip();
            rowLayout->addWidget(box);
            // Filled only here, so a box can be found from the moment its row is made and not
            // before; FindBox therefore makes the row first.
            gridBoxes_[boxView.tag] = box;
        }
        // ShowSelected recolours only rows that exist, so a row made later has to pick up the
        // selection itself.
        row->SetSelected(rowView.record == selected_);
        rowWidgets_[rowView.record] = row;
        return static_cast<QWidget*>(row);
    };
    auto* rows = new LazyGridRows(group, makeRow, holder);
    lazyRows_.push_back(rows);
    rows->installEventFilter(this);  // placed by the layout: the rows in view are made then
    layout->addWidget(rows);
    return holder;
}

// Watches the grid's content and each LazyGridRows; their moving, resizing or showing can bring
// new rows into view. The event is only observed and goes on as usual. Making rows does not start
// this over, as a LazyGridRows keeps its fixed height and the rows themselves are not watched.
bool MasterdataEditor::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show)
        MakeRowsInView();
    return QWidget::eventFilter(watched, event);
}

void MasterdataEditor::MakeRowsInView()
{
    QWidget* viewport = gridScroll_->viewport();
    bool made = false;
    for (LazyGridRows* rows : lazyRows_) {
        // While ShowGrid is building, the content is not in the viewport yet, and mapFrom needs
        // the viewport to be an ancestor.
        if (!viewport->isAncestorOf(rows))
            continue;
        // The viewport's top edge in the group's own coordinates: 300 when the group's first 300
        // px are scrolled away, negative when the group starts further down.
        const int top = rows->mapFrom(viewport, QPoint(0, 0)).y();
        // MakeRowsIn must stand before the `||`: the other way round, once one group had made a
        // row, the groups after it would be skipped.
        made = rows->MakeRowsIn(top, top + viewport->height()) || made;
    }
    if (made)
        ChainMadeRows();
}

void MasterdataEditor::ChainMadeRows()
{
    // Rows are made out of order as the grid scrolls: Tab still walks the boxes row by row.
    QWidget* previous = nullptr;
    for (LazyGridRows* rows : lazyRows_) {
        for (std::size_t i = 0; i < rows->Count(); ++i) {
            if (!rows->Made(i))
                continue;
            for (const MasterdataBoxView& box : rows->View(i).boxes) {
                // Present for each made row, because makeRow enters all its boxes. `previous` runs
                // on across groups, so Tab passes from one group's last box to the next group's
                // first.
                NumberBox* widget = gridBoxes_[box.tag];
                if (previous)
                    QWidget::setTabOrder(previous, widget);
                previous = widget;
            }
        }
    }
}

// Returns the record's row, making it even when it is out of view, so a box can be read or written
// without scrolling to it. Null when no group of the present grid has the record.
QWidget* MasterdataEditor::MakeRow(std::int32_t record)
{
    if (const auto made = rowWidgets_.find(record); made != rowWidgets_.end())
        return made->second;
    for (LazyGridRows* rows : lazyRows_) {
        for (std::size_t i = 0; i < rows->Count(); ++i) {
            if (rows->View(i).record == record) {
                QWidget* row = rows->Row(i);
                // This row may lie between rows made earlier, so the tab order is set anew.
                ChainMadeRows();
                return row;
            }
        }
    }
    return nullptr;
}

void MasterdataEditor::ShowSelected(std::int32_t record)
{
    // Stored as well as painted, for the rows not made yet.
    selected_ = record;
    // The cast holds because makeRow alone fills rowWidgets_, and it enters only GridRow widgets.
    for (auto& [index, row] : rowWidgets_)
        static_cast<GridRow*>(row)->SetSelected(index == record);
}

void MasterdataEditor::ShowGrid(const MasterdataGridView& grid)
{
    // The maps point into the old content, which is about to go, and lazyRows_ must list the new
    // groups only. BuildGroup fills it again below.
    rowWidgets_.clear();
    gridBoxes_.clear();
    lazyRows_.clear();
    gridMode_ = grid.mode;
    // Has to be set before MakeRowsInView at the end, since makeRow colours new rows by it.
    selected_ = grid.selected;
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
    // Keeps the groups at the top when they are shorter than the viewport.
    layout->addStretch(1);
    // The old content goes once the event that led here is done: its box may be sending it.
    if (QWidget* old = gridScroll_->takeWidget())
        old->deleteLater();
    // setWidget would delete a widget still in place at once, so the old one had to be taken out
    // first. From here the scroll area owns the new content.
    gridScroll_->setWidget(gridContent_);
    gridContent_->installEventFilter(this);  // scrolled: it moves in the viewport
    MakeRowsInView();
}

// Rebuilds the form from scratch for each view, and also moves the grid's selection mark to the
// record it shows.
void MasterdataEditor::ShowPanel(const MasterdataPanelView& panel)
{
    panelBoxes_.clear();
    if (paramContent_) {
        // Hidden now, so the old form does not show beside the new one, but deleted only later:
        // one of its boxes may be sending the event that led here.
        paramContent_->hide();
        paramContent_->deleteLater();
        paramContent_ = nullptr;
    }
    // An empty form gives its whole height to the grid. It also returns before ShowSelected, so
    // the selection mark stays as it was.
    paramPanel_->setFixedHeight(panel.empty ? 0 : ParamPanelHeight(static_cast<int>(panel.rows.size())));
    if (panel.empty)
        return;
    ShowSelected(panel.selected);

    paramContent_ = new QWidget(paramPanel_);
    auto* layout = new QVBoxLayout(paramContent_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kParamSpacing);
    auto* title = MakeLabel(panel.title, paramContent_, Qt::AlignLeft | Qt::AlignVCenter);
    // Title and the gap below it together make up kParamTitleHeight: 26 + 2 = 28.
    title->setFixedHeight(kParamTitleHeight - kParamSpacing);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    // The labels' column widens to the longest ("Horizontal envelope (mm)"), a gap before the boxes.
    int labelWidth = panel.labelWidth;
    for (const MasterdataParamRowView& rowView : panel.rows)
        labelWidth =
            std::max(labelWidth, title->fontMetrics().horizontalAdvance(rowView.label) + kLeadingSlack);
    for (const MasterdataParamRowView& rowView : panel.rows) {
        auto* row = new QWidget(paramContent_);
        row->setFixedHeight(kParamRowHeight);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(0);
        rowLayout->addWidget(MakeLabel(rowView.label, row, Qt::AlignLeft | Qt::AlignVCenter, labelWidth));
        NumberBox* box =
            MakeBox(rowView.box, ControlKind::MasterdataPanelBox, Qt::AlignRight | Qt::AlignVCenter, row);
        // Replaces the width from MakeBox, so the form's boxes all end at the same edge.
        box->setFixedWidth(104);
        rowLayout->addWidget(box);
        rowLayout->addStretch(1);
        panelBoxes_[rowView.box.tag] = box;
        layout->addWidget(row);
    }
    layout->addStretch(1);
    paramPanel_->layout()->addWidget(paramContent_);
    // Needed because the panel may already be on screen, where a new child stays hidden until
    // shown.
    paramContent_->show();
}

void MasterdataEditor::ShowStatus(const MasterdataStatusView& status)
{
    statusLabel_->setText(status.text);
    // The label may not have room for a long refusal, so the tooltip repeats it; any other status
    // clears the tooltip.
    statusLabel_->setToolTip(status.refused ? status.text : QString());
    SetTextColour(statusLabel_, status.refused ? kRefusedColour : kSlateColour);
    saveButton_->setText(status.saveCaption);
    saveButton_->setEnabled(status.saveEnabled);
}

// Puts a plain message in place of the status and drops a refusal's colour and tooltip. The save
// button stays as ShowStatus left it.
void MasterdataEditor::SetStatusText(const QString& text)
{
    statusLabel_->setText(text);
    statusLabel_->setToolTip(QString());
    SetTextColour(statusLabel_, kSlateColour);
}

void MasterdataEditor::RepaintPreview()
{
    previewBox_->update();
}

NumberBox* MasterdataEditor::FindBox(const ControlRef& control)
{
    // A reference to the map, not a copy, so a box that MakeRow adds below is found by the lookup
    // after it.
    const auto& boxes = control.kind == ControlKind::MasterdataPanelBox ? panelBoxes_ : gridBoxes_;
    if (control.kind != ControlKind::MasterdataBox && control.kind != ControlKind::MasterdataPanelBox)
        return nullptr;
    if (control.kind == ControlKind::MasterdataBox) {
        // A record number has meaning only within its mode. A reference from the other mode makes
        // no row, as it would name a different record here.
        if (control.mode == gridMode_)
            MakeRow(control.index);
    }
    const auto it = boxes.find(MasterdataBoxTagOf(control));
    return it == boxes.end() ? nullptr : it->second;
}

// Makes the row first if it has not been in view yet; null when the grid has no such record.
QWidget* MasterdataEditor::RowWidget(std::int32_t record)
{
    return MakeRow(record);
}
