#pragma once
// The main window on the bundled sample masterdata, for tests that drive it through its widgets as
// a user would.

#include "tests/ui/support/UiTestDoubles.h"
#include "tests/ui/widgets/WidgetTestApp.h"
#include "ui/widgets/LayoutTab.h"
#include "ui/widgets/MainForm.h"
#include "ui/widgets/NumberBox.h"
#include "model/ArmGeometry.h"
#include "workbooks/MasterdataLoad.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// Counts the paint events each watched widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(std::initializer_list<QWidget*> widgets)
    {
        for (QWidget* widget : widgets) {
            counts_[widget] = 0;
            widget->installEventFilter(this);
        }
    }
    int Of(QWidget* widget) const { return counts_.at(widget); }
    void Reset()
    {
        for (auto& [widget, count] : counts_)
            count = 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++counts_[static_cast<QWidget*>(watched)];
        return false;
    }

private:
    std::map<QWidget*, int> counts_;
};

// A window on the sample masterdata with a recording session log.
class SampleWindow {
public:
    // `before` runs on the controller before start-up, e.g. to set its hooks.
    explicit SampleWindow(std::uint8_t language = 0, bool inches = false,
                          std::function<void(MainController&)> before = {})
    {
        WidgetTestApp();
        MainFormSetup setup;
        setup.profile.language = UiLanguageFromFlag(language);
        setup.profile.masterdataPath = QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx");
        setup.session = &log;
        setup.dialogs = &dialogs;
        setup.configure = [inches, before](MainController& controller) {
            controller.ArrangeForTests().settings.MutableForTests().qUseInches = inches;
            if (before)
                before(controller);
        };
        form = std::make_unique<THvMainForm>(setup);
        form->resize(1440, 900);
        form->show();
        QApplication::processEvents();
    }

    LayoutTab& Tab() { return *form->PageTab(1); }
    const LayoutPage& Page() { return *form->Controller().FindPage(1); }
    int Steps(const QString& op) const
    {
        return static_cast<int>(std::count_if(log.steps.begin(), log.steps.end(),
                                              [&](const LoggedStep& s) { return s.op == op; }));
    }
    // The operations of the steps logged from the given one on, in order.
    std::vector<QString> Ops(std::size_t from = 0) const
    {
        std::vector<QString> ops;
        for (std::size_t i = from; i < log.steps.size(); ++i)
            ops.push_back(log.steps[i].op);
        return ops;
    }
    void Type(NumberBox* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
    }
    void Shot(const QString& name)
    {
        QApplication::processEvents();
        QDir().mkpath(QStringLiteral(HV_BINARY_DIR "/screenshots"));
        form->grab().save(QStringLiteral(HV_BINARY_DIR "/screenshots/%1.png").arg(name));
    }
    // A mold one more copy of which fits on the selected arm, as its row's final mark shows.
    std::int32_t FittingMold()
    {
        form->Controller().Pipeline().Probes().SettleRowMarks();
        const std::vector<RowMark>& marks = Page().view.rowMarks;
        for (std::size_t i = 0; i < marks.size(); ++i)
            if (marks[i].fit == RowFit::OneMoreFits)
                return static_cast<std::int32_t>(i);
        return -1;
    }
    std::int32_t FindArm(bool offset)
    {
        const std::vector<ArmModel>& arms = Page().arms;
        for (std::size_t i = 0; i < arms.size(); ++i)
            if (IsOffsetArm(arms[i]) == offset)
                return static_cast<std::int32_t>(i);
        return -1;
    }

    CapturingSessionLog log;
    ScriptedDialogs dialogs;
    std::unique_ptr<THvMainForm> form;
};

// The sample masterdata with its molds repeated (numbered on, names told apart) up to `molds`: a
// plant of hundreds of molds for the window's long tables. Use as the loadMasterdata hook.
inline MasterData SampleGrownTo(const QString& path, int molds)
{
    MasterData data = ImportMasterdataWorkbook(path, UiLanguage::English);
    const std::vector<MoldRecord> sample = data.molds;
    for (int i = static_cast<int>(sample.size()); i < molds; ++i) {
        MoldRecord mold = sample[static_cast<std::size_t>(i) % sample.size()];
        mold.seq = i + 1;
        mold.name += QStringLiteral(" v%1").arg(i);
        data.molds.push_back(mold);
    }
    return data;
}

inline ControlRef Box(ControlKind kind, std::int32_t index)
{
    return ControlRef{kind, 1, index, 0};
}
