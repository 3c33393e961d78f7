#pragma once
// The controls of one layout page: the three view panes, the request card (status header, notes,
// request table) and the arm card (arm list, riser note, Clearance row). The tab forwards every
// edit to the controller by ControlRef and shows what the controller put into the page record.

#include "ui/core/LayoutPage.h"
#include "ui/core/NumberBoxModel.h"
#include "ui/core/Seams.h"
#include "ui/panes/PagePanes.h"
#include "model/UiLanguage.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class MainController;
class NumberBox;
class QComboBox;
class QFrame;
class QLabel;
class QRadioButton;
class QScrollArea;

// One paint box of the page. Painting and the mouse go to the owner through these calls, so the
// interaction code can take the mouse without a new widget class.
class PaneBox : public QWidget {
public:
    explicit PaneBox(QWidget* parent = nullptr);

    std::function<void(QPainter&, QSize)> Paint;
    std::function<void(QMouseEvent*)> MouseDown;
    std::function<void(QMouseEvent*)> MouseMove;
    std::function<void(QMouseEvent*)> MouseUp;
    std::function<void(QWheelEvent*)> MouseWheel;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

class LayoutTab : public QWidget {
public:
    LayoutTab(MainController& controller, const LayoutPage& page, QWidget* parent = nullptr);

    std::int32_t LayoutId() const { return layoutId_; }

    void RebuildLists(const LayoutPage& page);
    void ShowPage(const LayoutPage& page);
    // Repaints the panes, painting them ahead, when what they draw changed since they were shown.
    void ShowPanes(const LayoutPage& page);

    // The box of the control, or null (a what-if box is made when specs are first editable).
    NumberBox* FindNumberBox(const ControlRef& control) const;
    // A request box as the controller sees it: the box's model, or what a box not made yet holds.
    std::optional<NumberBoxModel> ReadBox(const ControlRef& control) const;
    // Shows the model in the box, or keeps it for a box not made yet. False: no such box.
    bool WriteBox(const ControlRef& control, const NumberBoxModel& model);
    QWidget* Control(const ControlRef& control) const;
    QString ControlText(const ControlRef& control) const;
    void SetControlText(const ControlRef& control, const QString& text);
    std::int32_t ItemIndex(const ControlRef& control) const;

    PaneBox* UpperPane = nullptr;
    PaneBox* LowerPane = nullptr;
    PaneBox* View3dPane = nullptr;
    QLabel* Orientation3dLegend = nullptr;  // what the triangles on the boxes mark
    QLabel* StatusBadgeLabel = nullptr;
    QLabel* StatusLine = nullptr;
    QLabel* SpecOverrideLabel = nullptr;
    QLabel* RiserLabel = nullptr;
    QComboBox* ClearanceCombo = nullptr;
    QScrollArea* RequestScroll = nullptr;
    QScrollArea* ArmScroll = nullptr;
    // The whole page: it scrolls where the tab is too small for the panes' least size.
    QScrollArea* PageScroll = nullptr;
    std::vector<QWidget*> RequestColumns;
    std::vector<QRadioButton*> ArmRadios;
    std::vector<QFrame*> ColorSwatches;

    // Called when a swatch is clicked (mold index); the form owns the colour popup.
    std::function<void(std::int32_t moldIndex)> SwatchClicked;
    std::function<void()> Resized;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A what-if size of a row: its value label, and the box that takes its place while specs are
    // editable. The box is made the first time specs are editable; until then the tab keeps what it
    // would show, so the controller and the replay read and write it as if it were there.
    struct SpecCell {
        QLabel* value = nullptr;
        NumberBox* box = nullptr;
        NumberBoxModel model;  // what the box shows while it is not made yet
        QString text;  // what the label shows, kept for a row not made yet
        int width = 0;
    };
    // A request row: its widgets once it is made (it came into view), and what they show.
    struct MoldRow {
        std::int32_t seq = 0;
        QString moldName;
        NumberBoxModel quantityModel;  // what the quantity box shows while it is not made yet
        QWidget* row = nullptr;
        NumberBox* quantity = nullptr;
        QFrame* needFrame = nullptr;
        QLabel* load = nullptr;
        QLabel* name = nullptr;
        QFrame* swatch = nullptr;
        std::uint32_t swatchFill = 0;  // as shown, so a refresh restyles only what changed
        std::uint32_t swatchStroke = 0;
        std::optional<RowMark> mark;  // as shown on a made row, likewise
        std::array<SpecCell, 4> specs;  // length, width, height, weight
    };
    void BuildControls();
    void AddOrientationLegend(UiLanguage language);
    void BuildRequestTable(const LayoutPage& page);
    void BuildArmGroups(const LayoutPage& page);
    // The what-if boxes of every row made, in place of their value labels' cells; rows made
    // later get theirs when they are made.
    void MakeSpecBoxes();
    void MakeSpecBoxes(MoldRow& r, std::int32_t index);
    // The row's widgets, showing what the tab keeps for it.
    void MakeRow(std::int32_t index);
    // Makes the rows the request table's viewport shows.
    void MakeRowsInView();
    void PlaceRow(std::int32_t index, std::int32_t columns, std::int32_t perColumn);
    // Shows the mark on a made row; `shown` is what the row shows now (none: a new row).
    void ShowMark(MoldRow& r, const RowMark& mark, const std::optional<RowMark>& shown);
    void ShowSpecCells(MoldRow& r, bool editable);
    // The page's mark of the row; none before the page's rows were first marked.
    std::optional<RowMark> RowMarkOfPage(std::int32_t index) const;
    const MoldRow* FindQuantityRow(const ControlRef& control) const;
    // Shows the rows' what-if boxes or their value labels, as the page last asked.
    void ShowSpecsEditable();
    // The row's cell of a what-if box or label kind (one of `kinds`), or null.
    using SpecKinds = std::array<ControlKind, 4>;
    SpecCell* FindSpecCell(const ControlRef& control, const SpecKinds& kinds);
    const SpecCell* FindSpecCell(const ControlRef& control, const SpecKinds& kinds) const;
    void Arrange();
    void PlaceColumns();
    void
    FollowTableSlot();  // the request table over its slot in the request card  // the request table's column hosts and its rows, from the scroll area's width
    void ChainTabOrder();
    void WirePaneMouse();
    void PaintPane2d(QPainter& painter, QSize size, ViewPane pane) const;
    void PaintPane3d(QPainter& painter, QSize size) const;
    ControlRef Ref(ControlKind kind, std::int32_t index = 0) const;

    MainController& controller_;
    std::int32_t layoutId_ = 0;
    std::int32_t moldCount_ = 0;
    // What the request table was built from: a rebuild from the same is skipped (an opened layout
    // usually carries the molds its fresh page was built with).
    struct TableRow {
        std::int32_t seq = 0;
        QString name;
        std::int32_t colorRgb = -1;
        bool operator==(const TableRow&) const = default;
    };
    std::vector<TableRow> tableRows_;
    LengthUnit tableUnit_ = LengthUnit::Millimetre;
    bool tableBuilt_ = false;
    std::int32_t armCount_ = 0;
    bool offsetArm_ = false;
    bool specBarVisible_ = false;
    bool specsEditable_ = false;  // as the page last asked
    bool specBoxesMade_ = false;
    bool specsShown_ = false;  // the what-if boxes are on show, not their labels
    bool riserBarVisible_ = false;

    QWidget* pageContent_ = nullptr;
    QWidget* viewArea_ = nullptr;
    QWidget* requestArea_ = nullptr;
    QFrame* requestCard_ = nullptr;
    QFrame* armCard_ = nullptr;
    QFrame* upperCard_ = nullptr;
    QFrame* lowerCard_ = nullptr;
    QFrame* view3dCard_ = nullptr;
    QFrame* statusBadge_ = nullptr;
    QFrame* specOverrideBar_ = nullptr;
    QFrame* riserBar_ = nullptr;
    QWidget* tableSlot_ = nullptr;
    QWidget* requestTableHost_ = nullptr;
    QWidget* armList_ = nullptr;
    QFrame* armInfoPanel_ = nullptr;
    QLabel* armInfoTitle_ = nullptr;
    QLabel* armInfoText_ = nullptr;
    std::vector<MoldRow> rows_;
    SharedMolds swatchMolds_;  // the mold list the swatches were last set from
    std::vector<QWidget*> columnHeaders_;  // one per column host
    int minColumnWidth_ = 0;  // a request column narrower than this cuts the names
    std::int32_t columnsInUse_ = 0;  // column hosts the rows are spread over
    std::vector<QWidget*> armRows_;
    // What the panes were last asked to paint, and the status badge's colours as shown: a refresh
    // that changes neither repaints nothing of them.
    std::optional<PagePaneInputs> paneInputs_;
    // Each pane painted ahead after a refresh that changed what it draws.
    mutable PagePaneAhead upperAhead_{ViewPane::Upper2d};
    mutable PagePaneAhead lowerAhead_{ViewPane::Lower2d};
    mutable PagePaneAhead view3dAhead_{ViewPane::View3d};
    std::optional<std::pair<std::uint32_t, std::uint32_t>> badgeColours_;
};
