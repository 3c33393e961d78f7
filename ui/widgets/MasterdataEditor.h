#pragma once
// The masterdata editor shared by the "Mold Data" and "Spider/Arm Data" tabs: Save and status on
// top, the grid of records with a number box per value, the selected record's parameter panel and,
// on the right, the geometry preview. It shows what the controller gives it and forwards clicks,
// committed boxes and preview drags to the controller.

#include "ui/core/MasterdataViews.h"
#include "ui/core/Seams.h"

#include <QWidget>

#include <map>
#include <vector>

class HvButton;
class LazyGridRows;
class MainController;
class NumberBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// A masterdata box's object name: "MasterdataBox" with its list, record and field.
QString MasterdataBoxName(const MasterdataBoxTag& tag);

class MasterdataEditor : public QWidget {
public:
    MasterdataEditor(MainController& controller, QWidget* parent = nullptr);

    void ShowGrid(const MasterdataGridView& grid);
    void ShowPanel(const MasterdataPanelView& panel);
    void ShowStatus(const MasterdataStatusView& status);
    void SetStatusText(const QString& text);
    void RepaintPreview();

    // The box of a tag in the grid (MasterdataBox) or the panel (MasterdataPanelBox), or null. A
    // grid row is made when it comes into view, or here when one of its boxes is asked for.
    NumberBox* FindBox(const ControlRef& control);
    // The grid row of a record (made now if it was not yet), or null.
    QWidget* RowWidget(std::int32_t record);

    HvButton* SaveButton() const { return saveButton_; }
    QLabel* StatusLabel() const { return statusLabel_; }
    QWidget* PreviewBox() const { return previewBox_; }
    QWidget* ParamPanel() const { return paramPanel_; }
    QWidget* GridContent() const { return gridContent_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildGroup(const MasterdataGroupView& group, QWidget* parent);
    NumberBox* MakeBox(const MasterdataBoxView& view, ControlKind kind, Qt::Alignment alignment,
                       QWidget* parent);
    void MakeRowsInView();
    void ChainMadeRows();
    QWidget* MakeRow(std::int32_t record);
    void ShowSelected(std::int32_t record);

    MainController& controller_;
    HvButton* saveButton_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QScrollArea* gridScroll_ = nullptr;
    QWidget* gridContent_ = nullptr;
    QWidget* paramPanel_ = nullptr;
    QWidget* paramContent_ = nullptr;
    QWidget* previewBox_ = nullptr;
    std::vector<LazyGridRows*> lazyRows_;  // the grid's groups of rows
    MasterdataMode gridMode_ = MasterdataMode::Molds;
    std::int32_t selected_ = -1;
    std::map<std::int32_t, QWidget*> rowWidgets_;  // record index -> row, made ones only
    std::map<MasterdataBoxTag, NumberBox*> gridBoxes_;
    std::map<MasterdataBoxTag, NumberBox*> panelBoxes_;
};

// The card every panel of the masterdata and settings tabs sits on.
class CardFrame : public QWidget {
public:
    explicit CardFrame(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A tab page with the tabs' light background.
QWidget* MakeTabBackground(QWidget* parent = nullptr);
