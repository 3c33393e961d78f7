#include "ui/core/WhatIfEdits.h"

#include "ui/core/LengthBox.h"

#include <gtest/gtest.h>

namespace {

MoldRecord Mold(std::int32_t seq, const char* name, Length length, double weight)
{
    MoldRecord mold;
    mold.seq = seq;
    mold.sheetRow = seq + 1;
    mold.name = QString::fromLatin1(name);
    SetMoldSize(mold, length, 800000, 600000, weight, false);
    return mold;
}

}  // namespace

// Save Master writes what was edited on the page, laid over the masterdata as it is now: a value
// the page only kept while the masterdata moved on is never written back.
TEST(WhatIfEdits, OnlyEditedValuesAreWrittenOverTheCurrentMasterdata)
{
    MasterData master;
    master.molds = {Mold(1, "Kayak", 2700000, 72), Mold(2, "Pallet", 1200000, 55)};
    LayoutPage page;
    // The page took its copy before Kayak went from 70 to 72 kg and Pallet from 1200 to 1250 mm.
    page.molds = {Mold(1, "Kayak", 2700000, 70), Mold(2, "Pallet", 1250000, 55)};
    EXPECT_TRUE(PlanWhatIfWrite(page, master).changes.empty());

    // Pallet's weight edited on the page: its length stays the masterdata's.
    const MoldRecord before = page.molds[1];
    page.molds.ChangeMold(1, [](MoldRecord& m) { m.weightKg = 57.5; });
    MarkWhatIfEdit(page, 1, before);
    EXPECT_EQ(PageWhatIfFields(page, 1), (WhatIfFields{.weight = true}));
    EXPECT_EQ(PageWhatIfFields(page, 0), WhatIfFields{});
    WhatIfWrite write = PlanWhatIfWrite(page, master);
    ASSERT_EQ(write.changes.size(), 1u);
    EXPECT_EQ(write.changes[0], (WhatIfChange{QStringLiteral("Pallet"), WhatIfField::MoldWeight, 55, 57.5}));
    ASSERT_EQ(write.masterIndices, (std::vector<std::size_t>{1}));
    EXPECT_EQ(MoldSpecView(write.molds[0]).length, 1200000);
    EXPECT_DOUBLE_EQ(write.molds[0].weightKg, 57.5);
    EXPECT_EQ(WhatIfChangeText(write.changes[0], LengthUnit::Millimetre, UiLanguage::English),
              QStringLiteral("Pallet: weight 55.0 kg -> 57.5 kg"));

    // A length edit is matched by record when the masterdata's order changed.
    std::swap(master.molds[0], master.molds[1]);
    const MoldRecord kayak = page.molds[0];
    page.molds.ChangeMold(0, [](MoldRecord& m) { m.sizeValues[0] = m.length = 2800000; });
    MarkWhatIfEdit(page, 0, kayak);
    write = PlanWhatIfWrite(page, master);
    ASSERT_EQ(write.changes.size(), 2u);
    EXPECT_EQ(write.masterIndices, (std::vector<std::size_t>{1, 0}));
    EXPECT_EQ(write.changes[0],
              (WhatIfChange{QStringLiteral("Kayak"), WhatIfField::MoldLength, 2700000, 2800000}));
    EXPECT_DOUBLE_EQ(write.molds[0].weightKg, 72);  // the masterdata's, not the page's 70
    EXPECT_EQ(WhatIfChangeText(write.changes[0], LengthUnit::Millimetre, UiLanguage::English),
              QStringLiteral("Kayak: length 2700 mm -> 2800 mm"));

    // A page opened from a layout workbook: what differs from the masterdata counts as edited.
    const std::vector<WhatIfFields> opened = WhatIfFieldsDiffering(page.molds, master.molds);
    EXPECT_EQ(opened, (std::vector<WhatIfFields>{{.length = true, .weight = true},
                                                 {.length = true, .weight = true}}));
}
