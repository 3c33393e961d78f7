// The window at the planner's usual 1440 x 900, in millimetres and inches, English and Chinese: every
// mold name shows at least its first 14 characters, every number of the request table and of the
// masterdata grids shows whole, and a text that its card's width cuts is whole in its tooltip.

#include "tests/ui/widgets/SampleWindow.h"
#include "ui/widgets/MasterdataEditor.h"
#include "ui/widgets/HvButton.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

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
