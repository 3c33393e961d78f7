/*
 * Keeps track of which mold values a page changed and turns those marks into masterdata records.
 * MarkWhatIfEdit is called after an edit and adds marks to the page; WhatIfFieldsDiffering
 * computes marks by comparing the page's molds with the masterdata's. PlanWhatIfWrite then reads
 * the marks in scope and returns merged records without touching the page or the masterdata. Once
 * the caller knows which records were written, ForgetWrittenMarks clears the marks behind them.
 * The marks live in two vectors on the page, indexed like its molds, and either may be shorter
 * than the mold list.
 */
#include "ui/core/WhatIfEdits.h"

#include "model/DisplayText.h"
#include "model/JsonText.h"
#include "ui/core/FileTexts.h"
#include "ui/core/LengthBox.h"

#include <cmath>
#include <optional>

namespace {

// All three must agree: a row now holding another name, or a name moved to another row, counts as
// a different record.
bool SameRecord(const MoldRecord& a, const MoldRecord& b)
{
    return a.sheetRow == b.sheetRow && a.seq == b.seq && a.name == b.name;
}

// The master index of the same record, or none. The page's own index is tried first, so a list
// whose order has not changed is matched without a scan.
std::optional<std::size_t> MatchingMasterMold(const std::vector<MoldRecord>& master, std::size_t index,
                                              const MoldRecord& mold)
{
    if (index < master.size() && SameRecord(master[index], mold))
        return index;
    // After the order has shifted the first matching record wins.
    for (std::size_t i = 0; i < master.size(); ++i)
        if (SameRecord(master[i], mold))
            return i;
    return std::nullopt;
}

// Compares values as they are shown, not as stored, so a weight differing by less than the shown
// step gives no mark: 70.04 and 70.0 kg both count as 700 tenths.
WhatIfFields FieldsDiffering(const MoldRecord& a, const MoldRecord& b)
{
    const MoldSpecSizes x = MoldSpecView(a);
    const MoldSpecSizes y = MoldSpecView(b);
    return WhatIfFields{.length = x.length != y.length,
                        .width = x.width != y.width,
                        .height = x.height != y.height,
                        .weight = ShownWeight(a.weightKg) != ShownWeight(b.weightKg)};
}

FileText FieldText(WhatIfField field)
{
    switch (field) {
    case WhatIfField::MoldLength: return FileText::WhatIfLength;
    case WhatIfField::MoldWidth: return FileText::WhatIfWidth;
    case WhatIfField::MoldHeight: return FileText::WhatIfHeight;
    case WhatIfField::MoldWeight: return FileText::WhatIfWeight;
    }
    // Reached just for a value outside the enum, which gets the length label.
    return FileText::WhatIfLength;
}

// A length arrives as a double because WhatIfChange holds both kinds of value in one type; it is
// cast back to Length here before formatting.
QString ValueText(WhatIfField field, double value, LengthUnit unit)
{
    if (field == WhatIfField::MoldWeight)
        return FormatFixedNumber(value, 1) + QStringLiteral(" kg");
    return FormatDisplayLength(static_cast<Length>(value), unit);
}

}  // namespace

// Rounds to whole tenths so weights compare as integers: 70.06 kg gives 701, 70.04 kg gives 700.
// Infinity and NaN count as 0, since llround has no defined result for them.
std::int64_t ShownWeight(double kg)
{
    return std::isfinite(kg) ? std::llround(kg * 10.0) : 0;
}

WhatIfFields PageWhatIfFields(const PageDocument& page, std::size_t moldIndex)
{
    return moldIndex < page.whatIfEdits.size() ? page.whatIfEdits[moldIndex] : WhatIfFields{};
}

namespace {

// Joins the page's own marks and the file's marks, field by field. The scope blanks the side it
// excludes, and an index past a vector's end counts as unmarked.
WhatIfFields MarksInScope(const PageDocument& page, std::size_t moldIndex, WhatIfScope scope)
{
    const WhatIfFields own =
        scope == WhatIfScope::FileValues ? WhatIfFields{} : PageWhatIfFields(page, moldIndex);
    const WhatIfFields file = scope == WhatIfScope::OwnEdits || moldIndex >= page.fileValues.size()
                                  ? WhatIfFields{}
                                  : page.fileValues[moldIndex];
    return WhatIfFields{.length = own.length || file.length,
                        .width = own.width || file.width,
                        .height = own.height || file.height,
                        .weight = own.weight || file.weight};
}

}  // namespace

// The page must already hold the edited mold, with `before` a copy taken ahead of the edit. An
// index past the page's molds is ignored.
void MarkWhatIfEdit(PageDocument& page, std::size_t moldIndex, const MoldRecord& before)
{
    if (moldIndex >= page.molds.size())
        return;
    // The marks grow on demand; the new entries in between start unmarked.
    if (page.whatIfEdits.size() <= moldIndex)
        page.whatIfEdits.resize(moldIndex + 1);
    const WhatIfFields changed = FieldsDiffering(page.molds[moldIndex], before);
    WhatIfFields& marks = page.whatIfEdits[moldIndex];
    // Marks add up over several edits. Setting a value back does not remove its mark, but
    // PlanWhatIfWrite drops a marked value that equals the masterdata's.
    marks.length = marks.length || changed.length;
    marks.width = marks.width || changed.width;
    marks.height = marks.height || changed.height;
    marks.weight = marks.weight || changed.weight;
    // A field is held by one of the two mark sets, so an own edit takes it out of the file's.
    // Otherwise it would still be offered as a value the file kept.
    if (moldIndex < page.fileValues.size()) {
        WhatIfFields& kept = page.fileValues[moldIndex];
        kept.length = kept.length && !marks.length;
        kept.width = kept.width && !marks.width;
        kept.height = kept.height && !marks.height;
        kept.weight = kept.weight && !marks.weight;
    }
}

std::vector<WhatIfFields> WhatIfFieldsDiffering(const std::vector<MoldRecord>& pageMolds,
                                                const std::vector<MoldRecord>& masterMolds)
{
    std::vector<WhatIfFields> marks(pageMolds.size());
    // The result stays parallel to pageMolds; a mold without a master match keeps its empty marks.
    for (std::size_t i = 0; i < pageMolds.size(); ++i)
        if (const std::optional<std::size_t> m = MatchingMasterMold(masterMolds, i, pageMolds[i]))
            marks[i] = FieldsDiffering(pageMolds[i], masterMolds[*m]);
    return marks;
}

// Starts each record from the master's values and lays over it the marked page values that differ.
// Unmarked differences are left alone, so a master value that moved on since the page took its
// copy is not overwritten by the stale one.
WhatIfWrite PlanWhatIfWrite(const PageDocument& page, const MasterData& masterdata, WhatIfScope scope)
{
    WhatIfWrite write;
    for (std::size_t i = 0; i < page.molds.size(); ++i) {
        const WhatIfFields marks = MarksInScope(page, i, scope);
        if (!(marks.length || marks.width || marks.height || marks.weight))
            continue;
        const std::optional<std::size_t> m = MatchingMasterMold(masterdata.molds, i, page.molds[i]);
        if (!m)
            continue;
        const MoldRecord& master = masterdata.molds[*m];
        const MoldRecord& edited = page.molds[i];
        const MoldSpecSizes was = MoldSpecView(master);
        const MoldSpecSizes now = MoldSpecView(edited);
        // Remembered so the end of the loop can tell whether this mold added any change.
        const std::size_t firstChange = write.changes.size();
        // Returns the value to write for one size and logs a change when it is marked and
        // different. With 500 before and 520 after, a marked field gives 520 and one change; an
        // unmarked one gives 500 and none.
        const auto pick = [&](bool marked, WhatIfField field, Length before, Length after) {
            if (!marked || before == after)
                return before;
            write.changes.push_back(
                {master.name, field, static_cast<double>(before), static_cast<double>(after)});
            return after;
        };
        const Length length = pick(marks.length, WhatIfField::MoldLength, was.length, now.length);
        const Length width = pick(marks.width, WhatIfField::MoldWidth, was.width, now.width);
        const Length height = pick(marks.height, WhatIfField::MoldHeight, was.height, now.height);
        double weight = master.weightKg;
        // Compared in shown tenths, but the page's full value is what gets written.
        if (marks.weight && ShownWeight(edited.weightKg) != ShownWeight(master.weightKg)) {
            write.changes.push_back({master.name, WhatIfField::MoldWeight, master.weightKg, edited.weightKg});
            weight = edited.weightKg;
        }
        // Marked but equal to the masterdata: the mold is left out of the write.
        if (write.changes.size() == firstChange)
            continue;
        MoldRecord written = master;
        // SetMoldSize runs just when a size changes; a change of weight alone leaves the master's
        // size fields untouched. The round flag comes from the master, not from the page.
        if (MoldSpecSizes{length, width, height} != was)
            SetMoldSize(written, length, width, height, weight, master.round);
        else
            written.weightKg = weight;
        // These three pushes stay together: masterIndices, pageIndices and molds are parallel.
        write.masterIndices.push_back(*m);
        write.pageIndices.push_back(i);
        write.molds.push_back(std::move(written));
    }
    return write;
}

// `written` is parallel to the write's molds; entries past its end count as not written and keep
// their marks. The scope should be the one the plan was made with, or marks that were not part of
// the write are cleared too.
void ForgetWrittenMarks(PageDocument& page, const WhatIfWrite& write, const std::vector<bool>& written,
                        WhatIfScope scope)
{
    for (std::size_t k = 0; k < write.pageIndices.size() && k < written.size(); ++k) {
        if (!written[k])
            continue;
        const std::size_t i = write.pageIndices[k];
        if (scope != WhatIfScope::FileValues && i < page.whatIfEdits.size())
            page.whatIfEdits[i] = WhatIfFields{};
        if (scope != WhatIfScope::OwnEdits && i < page.fileValues.size())
            page.fileValues[i] = WhatIfFields{};
    }
}

// The four values go into one arg call, which fills the placeholders in a single pass, so a mold
// name containing "%2" is not itself replaced.
QString WhatIfChangeText(const WhatIfChange& change, LengthUnit unit, UiLanguage language)
{
    return UiText(FileText::WhatIfChangeLine, language)
        .arg(change.moldName, UiText(FieldText(change.field), language),
             ValueText(change.field, change.before, unit), ValueText(change.field, change.after, unit));
}
