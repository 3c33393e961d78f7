/*
 * Puts masterdata values into words in the chosen language: field names, the reason a typed value
 * was refused, and the differences between two copies. MasterdataChangeLines pairs the records and
 * hands each pair to the mold or the arm routine, which append one line per differing value;
 * FirstListedLines then shortens the list for a question. The controller also takes an empty list
 * as the sign that nothing is left to save, so what is compared here decides which edits count,
 * not just how they read.
 */
#include "ui/core/MasterdataChanges.h"

#include "model/DisplayText.h"
#include "model/JsonText.h"
#include "ui/core/FileTexts.h"
#include "ui/core/MasterdataTexts.h"
#include "ui/core/PageTexts.h"
#include "ui/core/WhatIfEdits.h"

#include <algorithm>

namespace {

using F = MasterdataField;
using T = MasterdataText;

constexpr qsizetype kListedLines = 20;

// The order in these two lists is the order of the change lines. The risers are in neither, since
// they are a list of heights and not a single length; AddArmLines compares them separately.
constexpr F kStraightFields[] = {F::StraightSpider, F::Envelope, F::DeadHeight};
constexpr F kOffsetFields[] = {F::OffsetSpider, F::OffsetVertEnvelope, F::OffsetSpiderY,
                               F::OffsetHorzEnvelope};

QString ChangeLine(const QString& record, F field, const QString& before, const QString& after,
                   UiLanguage language)
{
    // All four texts go in with a single arg call, so a record name that happens to contain "%1"
    // is not filled in again.
    return UiText(FileText::WhatIfChangeLine, language)
        .arg(record, MasterdataFieldName(field, language), before, after);
}

// A box's limit as the user typed against it: in the unit for lengths, kg for the weight.
QString LimitText(const MasterdataFieldSpec& spec, const NumberBoxModel& box, double limit, LengthUnit unit)
{
    // The limit is formatted by the box itself, so it reads like the numbers the user sees there.
    QString text = NumberBoxText(box, limit);
    if (spec.length)
        return text + QLatin1Char(' ') + LengthUnitSymbol(unit);
    // A number that is neither a length nor the weight gets no unit.
    return spec.field == F::MoldWeight ? text + QStringLiteral(" kg") : text;
}

QString RefusalReason(const RefusedEditContext& c)
{
    const QString typed = c.box.text.trimmed();
    // Null for a field without a spec. Only the two limit cases below dereference it, so those
    // refusals must come with a field that has one.
    const MasterdataFieldSpec* spec = FindMasterdataField(static_cast<std::int32_t>(c.field));
    switch (c.refusal) {
    case EditRefusal::None: break;
    case EditRefusal::NotANumber:
        // Blanks alone count as an empty entry, which has a text of its own because there is
        // nothing to quote.
        return typed.isEmpty() ? UiText(T::EmptyEntry, c.language)
                               : UiText(T::NotANumber, c.language).arg(typed);
    case EditRefusal::BelowMinimum:
        return UiText(T::BelowMinimum, c.language).arg(typed, LimitText(*spec, c.box, c.box.minimum, c.unit));
    case EditRefusal::AboveMaximum:
        return UiText(T::AboveMaximum, c.language).arg(typed, LimitText(*spec, c.box, c.box.maximum, c.unit));
    case EditRefusal::NotAHeightList: return UiText(T::NotAHeightList, c.language).arg(typed);
    case EditRefusal::NoRiserHeight: return UiText(T::NoRiserHeight, c.language).arg(typed);
    case EditRefusal::NoWeight: return UiText(T::NoWeight, c.language);
    }
    return QString();
}

void AddMoldLines(const MoldRecord& was, const MoldRecord& now, LengthUnit unit, UiLanguage language,
                  QStringList& lines)
{
    // Lengths are compared as stored, before any conversion to the display unit.
    const auto size = [&](WhatIfField field, Length before, Length after) {
        if (before != after)
            lines.append(WhatIfChangeText(
                {now.name, field, static_cast<double>(before), static_cast<double>(after)}, unit, language));
    };
    size(WhatIfField::MoldLength, was.length, now.length);
    size(WhatIfField::MoldWidth, was.width, now.width);
    size(WhatIfField::MoldHeight, was.height, now.height);
    // Weights are compared in their shown form: a difference that ShownWeight drops gives no line
    // and so does not count as a change.
    if (ShownWeight(was.weightKg) != ShownWeight(now.weightKg))
        lines.append(WhatIfChangeText({now.name, WhatIfField::MoldWeight, was.weightKg, now.weightKg}, unit,
                                      language));
    if (was.moldCount != now.moldCount)
        lines.append(ChangeLine(now.name, F::MoldCount, QString::number(was.moldCount),
                                QString::number(now.moldCount), language));
}

void AddArmLines(const ArmModel& was, const ArmModel& now, LengthUnit unit, UiLanguage language,
                 QStringList& lines)
{
    // The kind of the newer record picks the fields. The caller pairs only arms of equal kind, so
    // the same fields apply to the older one.
    const std::span<const F> fields =
        now.kind == ArmKind::Offset ? std::span<const F>(kOffsetFields) : std::span<const F>(kStraightFields);
    for (const F field : fields) {
        const auto before = static_cast<Length>(MasterdataFieldValue(was, field));
        const auto after = static_cast<Length>(MasterdataFieldValue(now, field));
        if (before != after)
            lines.append(ChangeLine(now.model, field, FormatDisplayLength(before, unit),
                                    FormatDisplayLength(after, unit), language));
    }
    // The lists are compared as a whole: one changed height gives one line with both complete
    // lists.
    if (now.kind == ArmKind::Offset && was.offsetRiserHeights != now.offsetRiserHeights)
        lines.append(ChangeLine(now.model, F::Riser, FormatRiserList(was.offsetRiserHeights, unit),
                                FormatRiserList(now.offsetRiserHeights, unit), language));
}

}  // namespace

QString MasterdataFieldName(MasterdataField field, UiLanguage language)
{
    switch (field) {
    case F::MoldLength: return UiText(FileText::WhatIfLength, language);
    case F::MoldWidth: return UiText(FileText::WhatIfWidth, language);
    case F::MoldHeight: return UiText(FileText::WhatIfHeight, language);
    case F::MoldWeight: return UiText(FileText::WhatIfWeight, language);
    case F::MoldCount: return UiText(T::CountName, language);
    case F::Envelope: return UiText(T::EnvelopeName, language);
    // Both arm kinds have a spider field of their own, but the user reads the same name for
    // either.
    case F::StraightSpider:
    case F::OffsetSpider: return UiText(T::SpiderName, language);
    case F::DeadHeight: return UiText(T::DeadHeightName, language);
    case F::OffsetVertEnvelope: return UiText(T::VertEnvelopeName, language);
    case F::OffsetSpiderY: return UiText(T::SpiderYName, language);
    case F::OffsetHorzEnvelope: return UiText(T::HorzEnvelopeName, language);
    case F::Riser: return UiText(T::RisersName, language);
    }
    // Reached only by a value that has no case above; the name is then empty.
    return QString();
}

QString RefusedEditText(const RefusedEditContext& context)
{
    return UiText(T::RefusedEdit, context.language)
        .arg(context.record, MasterdataFieldName(context.field, context.language), RefusalReason(context));
}

QStringList MasterdataChangeLines(const MasterdataRecords& before, const MasterdataRecords& after,
                                  LengthUnit unit, UiLanguage language)
{
    QStringList lines;
    // Only positions that both copies have are compared, so an empty span on one side gives no
    // lines for that list. The name and seq must match as well: if a row has moved and position 2
    // holds "Kayak" in one copy and "Canoe" in the other, that pair is skipped instead of being
    // reported as a change of every size.
    for (std::size_t i = 0; i < std::min(before.molds.size(), after.molds.size()); ++i)
        if (before.molds[i].name == after.molds[i].name && before.molds[i].seq == after.molds[i].seq)
            AddMoldLines(before.molds[i], after.molds[i], unit, language, lines);
    // Arms are matched by model and kind, and AddArmLines relies on the equal kind.
    for (std::size_t i = 0; i < std::min(before.arms.size(), after.arms.size()); ++i)
        if (before.arms[i].model == after.arms[i].model && before.arms[i].kind == after.arms[i].kind)
            AddArmLines(before.arms[i], after.arms[i], unit, language, lines);
    return lines;
}

QStringList FirstListedLines(const QStringList& lines, UiLanguage language)
{
    // Exactly 20 lines come back unchanged. With 23, the result has 21 entries: the first 20 and
    // one that tells of 3 more.
    if (lines.size() <= kListedLines)
        return lines;
    QStringList listed = lines.first(kListedLines);
    listed.append(UiText(FileText::SaveMasterMore, language).arg(lines.size() - kListedLines));
    return listed;
}
