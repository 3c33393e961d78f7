// The window at the planner's usual 1440 x 900, in millimetres and inches, English and Chinese: every
// mold name shows at least its first 14 characters, every number of the request table and of the
// masterdata grids shows whole, and a text that its card's width cuts is whole in its tooltip.

#include "tests/ui/widgets/SampleWindow.h"
#include "ui/widgets/MasterdataEditor.h"
#include "ui/widgets/HvButton.h"
#include "drawing/MasterdataPreview.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolTip>
#include <QHelpEvent>

#include <gtest/gtest.h>

namespace {

bool ShowsWhole(const QLabel& label)
{
    return label.fontMetrics().horizontalAdvance(label.text()) <= label.contentsRect().width();
}

bool ShowsWhole(const NumberBox& box)
{
    return box.WidthShowing(box.text()) <= box.width();
}

// Shown whole, or whole in the tooltip of the label or of the bar it sits in.
bool ReadableWhole(const QLabel& label)
{
    return ShowsWhole(label) || label.toolTip() == label.text()
           || (label.parentWidget() && label.parentWidget()->toolTip() == label.text());
}

void ExpectRequestTableReadable(SampleWindow& w)
{
    LayoutTab& tab = w.Tab();
    const std::vector<MoldRecord>& molds = w.Page().molds;
    for (std::size_t i = 0; i < molds.size(); ++i) {
        const auto row = static_cast<std::int32_t>(i);
        const auto* name = tab.findChild<QLabel*>(QStringLiteral("nameLabel%1").arg(row));
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->isVisible()) << i;
        EXPECT_GE(name->contentsRect().width(), name->fontMetrics().horizontalAdvance(molds[i].name.left(14)))
            << molds[i].name.toStdString() << " at " << name->width();
        EXPECT_TRUE(ShowsWhole(*name) || name->parentWidget()->toolTip() == molds[i].name);
        for (const ControlKind kind :
             {ControlKind::LengthLabel, ControlKind::WidthLabel, ControlKind::HeightLabel,
              ControlKind::WeightLabel, ControlKind::LoadLabel}) {
            const auto* label = qobject_cast<QLabel*>(tab.Control(Box(kind, row)));
            ASSERT_NE(label, nullptr);
            if (label->isVisible()) {  // the value labels stand in for the boxes while specs are not edited
                EXPECT_TRUE(ShowsWhole(*label)) << label->text().toStdString() << " in " << label->width();
            }
        }
        for (const ControlKind kind : {ControlKind::LengthBox, ControlKind::WidthBox, ControlKind::HeightBox,
                                       ControlKind::WeightBox, ControlKind::QuantityBox}) {
            const NumberBox* box = tab.FindNumberBox(Box(kind, row));
            // A what-if box is made when specs are first editable; until then its label stands in.
            if (!box && kind != ControlKind::QuantityBox && !w.Page().view.specsEditable)
                continue;
            ASSERT_NE(box, nullptr);
            if (box->isVisible()) {
                EXPECT_TRUE(ShowsWhole(*box)) << box->text().toStdString() << " in " << box->width();
            }
        }
    }
}

void ExpectGridReadable(SampleWindow& w, int tabIndex)
{
    w.form->TabControlMain->setCurrentIndex(tabIndex);
    QApplication::processEvents();
    const MasterdataEditor* editor = w.form->MasterdataEditorWidget();
    const QList<NumberBox*> boxes = editor->findChildren<NumberBox*>();
    ASSERT_FALSE(boxes.empty());
    for (const NumberBox* box : boxes) {
        if (box->isVisible()) {
            EXPECT_TRUE(ShowsWhole(*box)) << box->text().toStdString() << " in " << box->width();
        }
    }
}

}  // namespace

TEST(ReadableTexts, NamesAndNumbersShowWholeAt1440By900)
{
    for (const std::uint8_t language : {0, 1}) {
        for (const bool inches : {false, true}) {
            SCOPED_TRACE(std::string(language ? "Chinese" : "English") + (inches ? " inch" : " mm"));
            SampleWindow w(language, inches);
            ASSERT_EQ(w.form->size(), QSize(1440, 900));
            LayoutTab& tab = w.Tab();
            for (int copies = 0; copies < 3; ++copies)
                w.Type(tab.FindNumberBox(Box(ControlKind::QuantityBox, w.FittingMold())),
                       QStringLiteral("1"));
            ExpectRequestTableReadable(w);
            w.form->EditSpecsCheck->click();  // the what-if boxes in place of their labels
            QApplication::processEvents();
            ExpectRequestTableReadable(w);
            EXPECT_TRUE(ReadableWhole(*tab.StatusLine));
            // Reload builds the table afresh in the shown page: its rows are shown and placed again.
            w.Type(tab.FindNumberBox(Box(ControlKind::LengthBox, 0)), QStringLiteral("2000"));
            ASSERT_TRUE(w.form->ToolbarButton(ToolbarTag::Reload)->isEnabled());
            w.form->ToolbarButton(ToolbarTag::Reload)->click();
            QApplication::processEvents();
            ExpectRequestTableReadable(w);

            tab.ArmRadios[static_cast<std::size_t>(w.FindArm(true))]->click();
            QApplication::processEvents();
            ASSERT_FALSE(tab.RiserLabel->text().isEmpty());
            EXPECT_TRUE(ReadableWhole(*tab.RiserLabel)) << tab.RiserLabel->text().toStdString();
            EXPECT_TRUE(ReadableWhole(*tab.StatusLine));
            // The Clearance choice: its tooltip holds the entry, its list shows every entry whole.
            QComboBox& combo = *tab.ClearanceCombo;
            EXPECT_EQ(combo.toolTip(), combo.currentText());
            combo.showPopup();
            QApplication::processEvents();
            for (int i = 0; i < combo.count(); ++i)
                EXPECT_LE(combo.view()->fontMetrics().horizontalAdvance(combo.itemText(i)),
                          combo.view()->viewport()->width())
                    << combo.itemText(i).toStdString();
            combo.hidePopup();

            ExpectGridReadable(w, 1);  // Mold Data
            ExpectGridReadable(w, 2);  // Spider/Arm Data
        }
    }
}

namespace {

// Hovers the widget as a user would and gives the tooltip that shows.
QString TipShownOver(QWidget& widget)
{
    QToolTip::hideText();
    const QPoint at = widget.rect().center();
    QHelpEvent hover(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &hover);
    QApplication::processEvents();
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

bool Cut(const QLabel& label)
{
    return !ShowsWhole(label);
}

}  // namespace

// At the window's smallest size the arm lists cut long model names ("RS-3800 Twi" for both sides):
// hovering a cut name shows it whole, with its kind on the layout page.
TEST(ReadableTexts, CutArmNamesShowWholeInTheirTooltipsAtTheSmallestWindow)
{
    SampleWindow w;
    w.form->resize(w.form->minimumSizeHint().expandedTo(w.form->minimumSize()));
    QApplication::processEvents();
    const std::vector<ArmModel>& arms = w.Page().arms;
    int cut = 0;
    for (std::size_t i = 0; i < arms.size(); ++i) {
        QWidget* row = w.Tab().findChild<QWidget*>(QStringLiteral("armRow%1").arg(i));
        ASSERT_NE(row, nullptr);
        for (QLabel* label : row->findChildren<QLabel*>()) {
            if (label->text() != arms[i].model || !Cut(*label))
                continue;
            ++cut;
            const QString tip = TipShownOver(*label);
            EXPECT_TRUE(tip.startsWith(arms[i].model + QStringLiteral(" | "))) << tip.toStdString();
            EXPECT_TRUE(tip.endsWith(IsOffsetArm(arms[i]) ? QStringLiteral("Offset Arm")
                                                          : QStringLiteral("Straight Arm")))
                << tip.toStdString();
        }
    }
    EXPECT_GE(cut, 2) << "the smallest window no longer cuts the twin arms' names";

    w.form->TabControlMain->setCurrentIndex(2);  // Spider/Arm Data
    QApplication::processEvents();
    const MasterdataEditor* editor = w.form->MasterdataEditorWidget();
    for (const ArmModel& arm : arms) {
        for (QLabel* label : editor->findChildren<QLabel*>()) {
            if (label->text() == arm.model && label->isVisible() && Cut(*label)) {
                EXPECT_EQ(TipShownOver(*label), arm.model);
            }
        }
    }
}

// The geometry preview at the smallest window, on both masterdata tabs: its labels lie over no
// dimension line, and where they show values alone (or the caption is cut) hovering the preview
// shows every text whole.
TEST(ReadableTexts, ThePreviewAtTheSmallestWindowKeepsItsDrawingInSight)
{
    SampleWindow w;
    w.form->resize(w.form->minimumSizeHint().expandedTo(w.form->minimumSize()));
    QApplication::processEvents();
    MasterdataEditor& editor = *w.form->MasterdataEditorWidget();
    const MasterData& masterdata = w.form->Controller().Masterdata().Data();
    MasterdataPreviewOptions options;
    options.dataFolder = w.form->Controller().Profile().dataFolder;
    w.form->TabControlMain->setCurrentIndex(2);  // Spider/Arm Data
    QApplication::processEvents();
    QWidget& preview = *editor.PreviewBox();
    EXPECT_LE(preview.width(), 160);  // the narrow pane the layout was made for
    for (std::size_t i = 0; i < masterdata.arms.size(); ++i) {
        QTest::mouseClick(editor.RowWidget(static_cast<std::int32_t>(i)), Qt::LeftButton, {}, QPoint(20, 10));
        QApplication::processEvents();
        preview.grab();  // painted, its tooltip set
        const ArmPreviewPlan plan = PlanArmPreview(preview.size(), masterdata.arms[i], options);
        EXPECT_TRUE(plan.setApart) << masterdata.arms[i].model.toStdString();
        EXPECT_EQ(LabelCoverOfLines(plan.lines, plan.boxes), 0.0);
        const QString tip = TipShownOver(preview);
        EXPECT_TRUE(tip.startsWith(FormatArmDisplayText(masterdata.arms[i], UiLanguage::English)))
            << tip.toStdString();
        for (const DimensionLine& line : plan.lines)
            EXPECT_TRUE(tip.contains(line.text)) << line.text.toStdString();
    }
    w.form->TabControlMain->setCurrentIndex(1);  // Mold Data
    QApplication::processEvents();
    QTest::mouseClick(editor.RowWidget(0), Qt::LeftButton, {}, QPoint(20, 10));
    QApplication::processEvents();
    preview.grab();
    const MoldPreviewGeometry g = BuildMoldPreview(preview.size(), masterdata.molds[0], options);
    EXPECT_EQ(LabelCoverOfLines(g.dimensions, g.labels), 0.0);
    const QString tip = TipShownOver(preview);
    EXPECT_TRUE(tip.startsWith(masterdata.molds[0].name)) << tip.toStdString();
    EXPECT_TRUE(tip.endsWith(MoldPreviewCaption(masterdata.molds[0], LengthUnit::Millimetre)));
}
