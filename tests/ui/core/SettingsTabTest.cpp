/*
 * Drives the settings tab through a rig of test doubles: each test puts text in the fake view's
 * boxes, calls the controller's click handlers, then checks the live settings, the store's
 * recorded saves, the revision and the texts shown. Clearances are stored as whole thousandths of
 * a millimetre whichever unit is displayed. A click on a unit is only a pending choice until the
 * settings are applied, by the button or by leaving the tab. The checks build on one another
 * within a test, so the order of its calls matters.
 */
#include "tests/ui/support/UiTestDoubles.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// These references are the keys under which the view keeps its boxes; the two differ only in the
// field number, so a test reaches the same box the controller reads.
const ControlRef kMinBox{ControlKind::SettingsControl, 0,
                         static_cast<std::int32_t>(SettingsField::MinClearance)};
const ControlRef kTargetBox{ControlKind::SettingsControl, 0,
                            static_cast<std::int32_t>(SettingsField::TargetClearance)};

class SettingsTab : public testing::Test {
protected:
    void SetUp() override
    {
        rig.Start();
        // Start runs first, so the list holds only steps recorded by the test itself and the later
        // checks for an empty list mean something.
        rig.session.steps.clear();
    }

    // Only the texts are replaced; the unit they are read in is the one in force in the rig, not
    // one given here.
    void Apply(const QString& minimum, const QString& target)
    {
        rig.view.boxes[kMinBox].text = minimum;
        rig.view.boxes[kTargetBox].text = target;
        rig.controller.ApplySettingsClick();
    }

    // The settings of the last save, as the store was given them.
    const AppSettings& Saved() const { return rig.settingsStore.saves.back(); }

    ControllerRig rig;
};

}  // namespace

TEST_F(SettingsTab, ApplyStoresSavesAndMarksPages)
{
    ASSERT_TRUE(rig.view.settingsTab);
    EXPECT_EQ(rig.view.settingsTab->minCaption, QStringLiteral("Minimum allowed clearance (mm)"));
    EXPECT_EQ(rig.view.settingsTab->applyWidth, 112);
    EXPECT_EQ(rig.view.settingsStatus, QStringLiteral("Current value: min 0 mm | target 0 mm"));

    // A target below the minimum is stored as the minimum.
    Apply(QStringLiteral("300"), QStringLiteral("150"));
    EXPECT_EQ(rig.view.settingsStatus, QStringLiteral("Applied and saved: min 300 mm | target 300 mm"));
    // 300 mm times 1000 gives 300000. The target typed as 150 was raised to the same value, so the
    // pair never has its target below its minimum.
    EXPECT_EQ(rig.settings.solve.clearanceMin, 300000);
    EXPECT_EQ(rig.settings.solve.clearanceTarget, 300000);
    EXPECT_EQ(rig.controller.Settings().Revision(), 1);
    EXPECT_EQ(rig.view.pageCaptions[1], QStringLiteral("Layout 1 *"));
    // ASSERT rather than EXPECT: Saved() takes the last element, which must not be done on an
    // empty list.
    ASSERT_EQ(rig.settingsStore.saves.size(), 1u);
    EXPECT_EQ(Saved().solve.clearanceMin, 300000);
    EXPECT_EQ(Saved().solve.clearanceTarget, 300000);
    EXPECT_FALSE(Saved().qUseInches);

    // The same values again: saved again, no new revision.
    Apply(QStringLiteral("300"), QStringLiteral("300"));
    // The revision counts changes of value, not clicks: the target box now says 300, which is what
    // the raised target already was.
    EXPECT_EQ(rig.controller.Settings().Revision(), 1);
    EXPECT_EQ(rig.settingsStore.saves.size(), 2u);

    // A decimal comma reads as a point.
    Apply(QStringLiteral("150,5"), QStringLiteral("300"));
    EXPECT_EQ(rig.settings.solve.clearanceMin, 150500);
    EXPECT_EQ(rig.controller.Settings().Revision(), 2);
    EXPECT_TRUE(rig.session.steps.empty());  // applying settings is no step
}

TEST_F(SettingsTab, InvalidEntriesChangeNothing)
{
    // Not a number, negative, above the accepted range, and empty. The target is a valid 150
    // throughout, so the minimum alone causes the refusal.
    for (const char* bad : {"abc", "-5", "2000.1", ""}) {
        Apply(QString::fromLatin1(bad), QStringLiteral("150"));
        EXPECT_EQ(rig.view.settingsStatus, QStringLiteral("Enter valid clearance values.")) << bad;
    }
    EXPECT_EQ(rig.settings.solve.clearanceMin, 0);
    EXPECT_EQ(rig.controller.Settings().Revision(), 0);
    EXPECT_TRUE(rig.settingsStore.saves.empty());

    // A failed save shows the store's reason; the values stay in effect for the run.
    const QString failure = QStringLiteral("Could not save setting.json: could not replace setting.json");
    rig.settingsStore.failure = failure;
    Apply(QStringLiteral("200"), QStringLiteral("250"));
    // The store double records the attempt even when it reports a failure, so the values handed
    // over can still be checked.
    ASSERT_EQ(rig.settingsStore.saves.size(), 1u);
    EXPECT_EQ(Saved().solve.clearanceTarget, 250000);
    EXPECT_EQ(rig.view.settingsStatus, failure);
    EXPECT_EQ(rig.dialogs.messages, QStringList{failure});
    EXPECT_EQ(rig.settings.solve.clearanceTarget, 250000);
    EXPECT_EQ(rig.controller.Settings().Revision(), 1);
}

TEST_F(SettingsTab, UnitSwitchAppliesWithApplyAndRebuildsQuietly)
{
    Apply(QStringLiteral("150"), QStringLiteral("300"));
    // The unit affects display only, so this number must stay the same after the switch to inches.
    const int revision = rig.controller.Settings().Revision();
    rig.controller.UnitInchClick();
    EXPECT_TRUE(rig.view.unitSwitchInches);
    EXPECT_FALSE(rig.settings.qUseInches);

    // Both counts are taken after the click on the unit, so the increases of exactly one below
    // belong to the apply alone.
    const int grids = rig.view.gridBuilds;
    const int pageRebuilds = rig.view.listRebuilds[1];
    // The texts must be read in the old unit before the new one takes effect: 150 read as inches
    // would be 3810 mm. Read as millimetres it stays 150000 and is then shown as 150 / 25.4 =
    // 5.90551.
    rig.controller.ApplySettingsClick();  // the boxes still hold millimetres
    EXPECT_TRUE(rig.settings.qUseInches);
    EXPECT_TRUE(Saved().qUseInches);
    EXPECT_EQ(rig.settings.solve.clearanceMin, 150000);
    EXPECT_EQ(rig.settings.solve.clearanceTarget, 300000);
    EXPECT_EQ(rig.controller.Settings().Revision(), revision);
    EXPECT_EQ(rig.view.settingsStatus,
              QStringLiteral("Applied and saved: min 5.90551 in | target 11.81102 in"));
    EXPECT_EQ(rig.view.boxes[kMinBox].decimals, 5);
    EXPECT_EQ(rig.view.boxes[kMinBox].text, QStringLiteral("5.90551"));
    EXPECT_EQ(rig.view.settingsTab->minCaption, QStringLiteral("Minimum allowed clearance (in)"));
    EXPECT_EQ(rig.view.gridBuilds, grids + 1);
    EXPECT_EQ(rig.view.masterdataGrid->groups[0].columns[0].text, QStringLiteral("L in"));
    EXPECT_EQ(rig.view.listRebuilds[1], pageRebuilds + 1);
    // The rebuild must leave this flag off, or later user actions would still be suppressed.
    EXPECT_FALSE(rig.State().SuppressHandlers);
    EXPECT_TRUE(rig.session.steps.empty());
    EXPECT_TRUE(rig.dialogs.asked.isEmpty());

    // Back in millimetres, and a Chinese run's texts.
    rig.controller.UnitMmClick();
    rig.controller.ApplySettingsClick();
    EXPECT_FALSE(rig.settings.qUseInches);
    EXPECT_EQ(rig.settings.solve.clearanceMin, 150000);
    rig.profile.language = UiLanguage::Chinese;
    // Changing the language in the profile is followed by a refresh, which sets the texts anew;
    // the status returns to the current values instead of the "applied" message.
    rig.controller.RefreshSettingsTab();
    EXPECT_EQ(rig.view.settingsTab->applyText, QStringLiteral("应用设置"));
    EXPECT_EQ(rig.view.settingsStatus, QStringLiteral("当前值：最小 150 mm | 目标 300 mm"));
}

// A unit chosen on the switch and left without Apply is applied as Apply does on every way out of
// the tab, as typed values are; when the boxes cannot be read it is not, and the user is told.
TEST_F(SettingsTab, AChosenUnitIsAppliedOnLeavingOrNamedWhenItCannotBe)
{
    struct Case {
        const char* name;
        QString minimum;  // as the box holds it when the tab is left
        // Takes the rig as an argument because each case runs on its own.
        std::function<void(ControllerRig&)> leave;
        bool applied;
    };
    const Case cases[] = {
        {"another tab", QStringLiteral("150"),
         [](ControllerRig& r) { r.view.ActivateTab(TabRef{TabKind::MoldData}); }, true},
        {"a new page", QStringLiteral("150"), [](ControllerRig& r) { r.controller.NewButtonClick(); }, true},
        {"the window's close", QStringLiteral("150"),
         [](ControllerRig& r) { EXPECT_TRUE(r.controller.FormCloseQuery()); }, true},
        {"another tab, a box unreadable", QStringLiteral("15o"),
         [](ControllerRig& r) { r.view.ActivateTab(TabRef{TabKind::MoldData}); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig per case keeps saves, messages and the chosen unit of one case out of the
        // next.
        ControllerRig r;
        r.Start();
        r.view.ActivateTab(TabRef{TabKind::Settings});
        r.view.boxes[kMinBox].text = QStringLiteral("150");
        r.view.boxes[kTargetBox].text = QStringLiteral("300");
        // Puts 150 and 300 mm in force first, so the count taken next excludes this save and a
        // refused apply has known values to fall back on.
        r.controller.ApplySettingsClick();
        const std::size_t saves = r.settingsStore.saves.size();
        r.controller.UnitInchClick();
        // The unreadable case has the letter o in place of a zero; the others put back the same
        // 150.
        r.view.boxes[kMinBox].text = c.minimum;
        c.leave(r);

        EXPECT_EQ(r.settings.qUseInches, c.applied);
        EXPECT_EQ(r.settingsStore.saves.size(), saves + (c.applied ? 1 : 0));
        // Holds in the refused case too, where the values applied earlier stay untouched.
        EXPECT_EQ(r.settings.solve.clearanceMin, 150000) << "read in the unit they were typed in";
        if (c.applied) {
            EXPECT_TRUE(r.settingsStore.saves.back().qUseInches);
            EXPECT_EQ(r.view.settingsTab->minCaption, QStringLiteral("Minimum allowed clearance (in)"));
            EXPECT_TRUE(r.dialogs.messages.isEmpty());
        } else {
            EXPECT_EQ(r.dialogs.messages,
                      QStringList{
                          QStringLiteral("The chosen unit was not applied: Enter valid clearance values.")});
        }
        // Back on the tab, the switch shows the unit in force.
        r.view.ActivateTab(TabRef{TabKind::Settings});
        // After a refusal the pending inch choice is dropped, so the switch is back on
        // millimetres.
        EXPECT_EQ(r.view.unitSwitchInches, c.applied);
    }
}
