#pragma once
// The controls of one layout page: the three view panes, the request card (status header, notes,
// request table) and the arm card (arm list, riser note, Clearance row). The tab forwards every
// edit to the controller by ControlRef and shows what the controller put into the page record.

#include "ui/core/LayoutPage.h"
#include "ui/core/NumberBoxModel.h"
#include "ui/core/Seams.h"
#include "model/UiLanguage.h"

#include <QPointer>
#include <QWidget>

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
    void RepaintPanes();

    NumberBox* FindNumberBox(const ControlRef& control) const;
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
    struct MoldRow {
        QWidget* row = nullptr;
        NumberBox* quantity = nullptr;
        QFrame* needFrame = nullptr;
        QLabel* load = nullptr;
        QLabel* name = nullptr;
        QFrame* swatch = nullptr;
        std::uint32_t swatchFill = 0;  // as shown, so a refresh restyles only what changed
        std::uint32_t swatchStroke = 0;
        std::optional<RowMark> mark;  // as shown, likewise
        std::map<ControlKind, NumberBox*> boxes;  // what-if boxes
        std::map<ControlKind, QLabel*> labels;  // their value labels
    };

    void BuildControls();
    void AddOrientationLegend(UiLanguage language);
    void BuildRequestTable(const LayoutPage& page);
    void BuildArmGroups(const LayoutPage& page);
    void Arrange();
    void PlaceColumns();  // the request table's column hosts and its rows, from the scroll area's width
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
    bool riserBarVisible_ = false;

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
    QWidget* requestTableHost_ = nullptr;
    QWidget* armList_ = nullptr;
    QFrame* armInfoPanel_ = nullptr;
    QLabel* armInfoTitle_ = nullptr;
    QLabel* armInfoText_ = nullptr;
    std::vector<MoldRow> rows_;
    std::vector<QWidget*> columnHeaders_;  // one per column host
    int minColumnWidth_ = 0;  // a request column narrower than this cuts the names
    std::int32_t columnsInUse_ = 0;  // column hosts the rows are spread over
    std::vector<QWidget*> armRows_;
};
