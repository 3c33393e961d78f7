/*
 * Copies a page into the record that a layout workbook stores, and supplies the texts and
 * comparisons used around saving. The record starts from its defaults and is then overwritten
 * field by field from the page, without changing the page. The mold comparison works on two
 * records, and the page comparison applies it index by index against the masterdata.
 */
#include "ui/core/LayoutFiles.h"

#include <algorithm>
#include <cmath>

SavedLayout InitSavedLayout()
{
    // The record's own defaults are the fresh layout: no arm, the default rules, 45/25 degrees,
    // zoom 1, the upper pane, 4 and 1 rpm, a result that meets both clearances.
    return SavedLayout{};
}

SavedLayout MakeSavedLayoutFromPage(const PageDocument& page)
{
    SavedLayout saved = InitSavedLayout();
    saved.layoutName = page.layoutName;
    saved.fileName = page.filePath;
    saved.stubNote = page.statusText;
    saved.armIndex = page.selectedArm;
    saved.quantities = page.quantities;
    saved.molds = page.molds;
    saved.arms = page.arms;
    saved.options = page.rules;
    // The record carries the rule values only, without a reference to a catalog.
    saved.options.catalog = nullptr;
    saved.result = page.result;
    saved.viewAngleH = page.viewAngleH;
    saved.viewAngleV = page.viewAngleV;
    saved.viewZoom = page.viewZoom;
    saved.activeViewPane = static_cast<std::int32_t>(page.activeViewPane);
    saved.viewShownCount = page.viewShownCount;
    saved.simMajorRpm = page.simMajorRpm;
    saved.simMinorRpm = page.simMinorRpm;
    saved.useSavedSpecs = true;
    saved.optionsPresent = true;
    saved.moldsOwn = page.moldsOwn;
    // A choice outside the list, or an empty list, leaves saved.clearance as InitSavedLayout made
    // it.
    const auto chosen = static_cast<std::size_t>(page.chosenAlternative);
    if (page.chosenAlternative >= 0 && chosen < page.alternatives.size()) {
        const ClearanceAlternative& shown = page.alternatives[chosen];
        SavedClearanceItem& item = saved.clearance;
        item.present = true;
        item.solveClearance = shown.solveClearanceUm;
        item.shownClearance = shown.evaluationClearanceUm;
        item.index = page.chosenAlternative;
        item.count = static_cast<std::int32_t>(page.alternatives.size());
        // An opened layout's one alternative is still the item it was saved as.
        if (page.alternatives.size() == 1 && page.openedItem.count > 1) {
            // For example, a file saved as index 2 of 5 opens with one alternative; saving it
            // again keeps 2 of 5 instead of writing 0 of 1.
            item.index = page.openedItem.index;
            item.count = page.openedItem.count;
        }
        item.relaxedSearched = page.relaxedSearched;
    }
    return saved;
}

void AppendSaveWarnings(UiLanguage language, const std::vector<QString>& warnings, QString& message)
{
    if (warnings.empty())
        return;
    if (!message.isEmpty())
        message += QStringLiteral("\r\n\r\n");
    message += UiText(FileText::SavedWithWarnings, language);
    // Each warning brings its own leading line break, so the message ends without an empty line.
    for (const QString& warning : warnings)
        message += QStringLiteral("\r\n") + warning;
}

QString MakeLayoutFileBaseName(const QString& name, UiLanguage language)
{
    QString base = name.isEmpty() ? UiText(FileText::DefaultFileBaseName, language) : name;
    // Replacement is one for one, so "A/B" and "A:B" both give "A_B": different layouts can share
    // a base name.
    static const QString kReplaced = QStringLiteral("\"*/:<>?\\|");
    for (QChar& c : base)
        if (kReplaced.contains(c))
            c = QLatin1Char('_');
    return base;
}

bool MoldSpecsDiffer(const MoldRecord& a, const MoldRecord& b)
{
    // Sizes are compared as shown, so a difference the view hides does not count. For weights,
    // 12.30 and 12.34 kg are equal while 12.3 and 12.4 kg differ.
    if (MoldSpecView(a) != MoldSpecView(b))
        return true;
    // Weights are shown and edited with one decimal: closer than that counts as equal.
    if (std::fabs(a.weightKg - b.weightKg) > 0.051)
        return true;
    return a.round != b.round;
}

bool PageSpecsDiffer(const PageDocument& page, const MasterData& masterdata)
{
    // The count test also keeps the loop's index inside the masterdata's list.
    if (page.molds.size() != masterdata.molds.size())
        return true;
    for (std::size_t i = 0; i < page.molds.size(); ++i)
        if (MoldSpecsDiffer(page.molds[i], masterdata.molds[i]))
            return true;
    return false;
}
