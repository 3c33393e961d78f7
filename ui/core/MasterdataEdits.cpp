/*
 * Turns the fields of mold and arm records into editable number boxes and applies the committed
 * text back to the record. A table of field specs gives both directions their ranges and steps:
 * the box makers read a record's value and format it, and the two Apply functions parse the text,
 * compare it with the stored value and write only a real difference. Lengths are held in
 * micrometres and converted at the box, while weight and count stay plain numbers. An applied arm
 * edit also recomputes the arm's derived fields, so the record must not be written past that step.
 * Refusals leave the record as it was and carry a reason.
 */
#include "ui/core/MasterdataEdits.h"

#include "model/ArmGeometry.h"
#include "model/Text.h"
#include "ui/core/LengthBox.h"
#include "workbooks/EquipmentSheet.h"

#include <algorithm>
#include <cmath>

namespace {

using F = MasterdataField;

// Columns follow MasterdataFieldSpec: field, is a length, maximum, step, decimals, grid width. The
// decimals of length rows are not read here, as the length box sets its own. The Riser row must
// stay, because ReadRiserBox dereferences its lookup without a null check.
constexpr MasterdataFieldSpec kFields[] = {
    {F::MoldLength, true, kMaxMoldSizeMm, 50, 0, 58},
    {F::MoldWidth, true, kMaxMoldSizeMm, 50, 0, 58},
    {F::MoldHeight, true, kMaxMoldSizeMm, 50, 0, 58},
    {F::MoldWeight, false, kMaxMoldWeightKg, 1, 1, 54},
    {F::MoldCount, false, kMaxMoldCount, 1, 0, 46},
    {F::Envelope, true, 20000, 100, 0, 86},
    {F::StraightSpider, true, 20000, 100, 0, 72},
    {F::DeadHeight, true, 20000, 50, 0, 86},
    {F::OffsetVertEnvelope, true, 20000, 100, 0, 72},
    {F::OffsetSpider, true, 20000, 100, 0, 72},
    {F::OffsetSpiderY, true, 20000, 100, 0, 60},
    {F::OffsetHorzEnvelope, true, 20000, 100, 0, 72},
    {F::Riser, true, 20000, 50, 0, 72},
};

// Despite the name this does not raise to 1: anything below 1 becomes 0, so -3 and 0 give 0, while
// 1 stays 1.
Length AtLeastOne(Length value)
{
    return value < 1 ? Length{0} : value;
}

QString PlainText(double value, std::int32_t decimals)
{
    return QString::number(value, 'f', std::max(decimals, 0));
}

// Which field of an arm record a length field writes, or none for the riser and other kinds.
Length* ArmLengthField(ArmModel& arm, MasterdataField field)
{
    switch (field) {
    case F::Envelope: return &arm.rotationEnvelopeDiameter;
    case F::StraightSpider: return &arm.straightSpiderDiameter;
    case F::DeadHeight: return &arm.straightCenterDeadHeight;
    case F::OffsetVertEnvelope: return &arm.offsetVertDiameter;
    case F::OffsetSpider: return &arm.offsetSpiderDiameter;
    case F::OffsetSpiderY: return &arm.offsetSpiderYOffset;
    case F::OffsetHorzEnvelope: return &arm.offsetHorzDiameter;
    default: return nullptr;
    }
}

bool IsStraightField(MasterdataField field)
{
    return field == F::Envelope || field == F::StraightSpider || field == F::DeadHeight;
}

// A range test on the enum's numbers, 21 to 25, so a new field numbered in between counts as an
// offset field.
bool IsOffsetField(MasterdataField field)
{
    return field >= F::OffsetVertEnvelope && field <= F::Riser;
}

}  // namespace

// Takes the raw number because box tags carry plain integers. The result points into the static
// table and stays valid for the whole run; null means no such field.
const MasterdataFieldSpec* FindMasterdataField(std::int32_t field)
{
    for (const MasterdataFieldSpec& spec : kFields) {
        if (static_cast<std::int32_t>(spec.field) == field)
            return &spec;
    }
    return nullptr;
}

double MasterdataFieldValue(const MoldRecord& mold, MasterdataField field)
{
    switch (field) {
    case F::MoldLength: return static_cast<double>(mold.length);
    case F::MoldWidth: return static_cast<double>(mold.width);
    case F::MoldHeight: return static_cast<double>(mold.height);
    case F::MoldWeight: return mold.weightKg;
    case F::MoldCount: return mold.moldCount;
    default: return 0;
    }
}

double MasterdataFieldValue(const ArmModel& arm, MasterdataField field)
{
    // Asked first because the riser is a list, for which ArmLengthField has no single length to
    // point at.
    if (field == F::Riser)
        return static_cast<double>(ArmRiserHeight(arm));
    // ArmLengthField needs a mutable arm, so a copy is used; the pointer refers to that copy and
    // must not outlive it.
    ArmModel copy = arm;
    const Length* value = ArmLengthField(copy, field);
    return value ? static_cast<double>(*value) : 0.0;
}

NumberBoxModel MakeMasterdataBox(const MasterdataFieldSpec& spec, double value, LengthUnit unit)
{
    NumberBoxModel box;
    if (spec.length) {
        // The spec holds millimetres, whereas the value passed in is already in micrometres. This
        // call has to come before the text is formatted, which uses the box's decimals.
        ConfigureLengthBox(&box, RoundMillimetres(spec.maximum, OutOfRange::Clamp),
                           RoundMillimetres(spec.step, OutOfRange::Clamp), unit);
        const Length micrometres = RoundMicrometres(value, OutOfRange::Zero);
        box.value = LengthInUnit(micrometres, unit);
        box.text = FormatLengthText(micrometres, unit, static_cast<std::uint32_t>(box.decimals), true);
        return box;
    }
    box.minimum = 0;
    box.maximum = spec.maximum;
    box.step = spec.step;
    box.decimals = spec.decimals;
    box.valueType = spec.decimals > 0 ? NumberValueType::Float : NumberValueType::Integer;
    // The finite test comes first because clamping NaN would give NaN. A stored value above the
    // maximum is shown as the maximum, and the record itself is untouched.
    box.value = std::isfinite(value) ? std::clamp(value, box.minimum, box.maximum) : 0.0;
    box.text = PlainText(box.value, spec.decimals);
    return box;
}

NumberBoxModel MakeMasterdataBox(const MasterdataFieldSpec& spec, const MoldRecord& mold, LengthUnit unit)
{
    return MakeMasterdataBox(spec, MasterdataFieldValue(mold, spec.field), unit);
}

NumberBoxModel MakeMasterdataBox(const MasterdataFieldSpec& spec, const ArmModel& arm, LengthUnit unit)
{
    NumberBoxModel box = MakeMasterdataBox(spec, MasterdataFieldValue(arm, spec.field), unit);
    if (spec.field == F::Riser) {
        box.text = RiserListText(arm.offsetRiserHeights, unit, QStringLiteral(","));
        box.step = 0;
    }
    return box;
}

bool ReadPlainNumberBox(const NumberBoxModel& box, double& value)
{
    // The caller's value is written only on success, so it keeps its old content when the text is
    // refused.
    const std::optional<double> read = ReadNumberBoxValue(box);
    if (read)
        value = *read;
    return read.has_value();
}

Length ArmRiserHeight(const ArmModel& arm)
{
    if (arm.offsetRiserHeights.empty())
        return 0;
    return AtLeastOne(arm.offsetRiserHeights.front());
}

void UpdateArmDerivedFields(ArmModel& arm)
{
    // An offset arm's envelope is overwritten from its own vertical diameter; for other kinds the
    // envelope is itself the edited field and is left alone.
    if (arm.kind == ArmKind::Offset) {
        arm.rotationEnvelopeDiameter = AtLeastOne(arm.offsetVertDiameter);
        arm.spiderDiameter = AtLeastOne(arm.offsetSpiderDiameter);
        arm.straightCenterDeadHeight = 0;
    } else {
        arm.spiderDiameter = AtLeastOne(arm.straightSpiderDiameter);
        arm.straightCenterDeadHeight = AtLeastOne(arm.straightCenterDeadHeight);
    }
    // These two come last because they are worked out from the arm, whose fields the branches
    // above have just set.
    arm.diameter = ArmSpiderDiameter(arm);
    arm.spiderLevels = ArmSpiderLevels(arm);
}

namespace {

// Why a box's text is no value of the box: no number, or a number outside its range.
EditRefusal RangeRefusal(const NumberBoxModel& box, std::optional<double> number)
{
    if (!number)
        return EditRefusal::NotANumber;
    // Call this only after a read has failed: a number not below the minimum is reported as above
    // the maximum, even if it lies in range.
    return *number < box.minimum ? EditRefusal::BelowMinimum : EditRefusal::AboveMaximum;
}

// A length box's committed length, or why the text is none.
EditRefusal ReadLengthValue(const NumberBoxModel& box, LengthUnit unit, Length& value)
{
    if (ReadLengthBox(box, unit, value))
        return EditRefusal::None;
    Length parsed = 0;
    // The second parse only finds the reason for the failure. The length is then converted to the
    // display unit, the one the box's minimum is held in.
    if (!ParseLengthText(NumberBoxTypedText(box), unit, parsed))
        return EditRefusal::NotANumber;
    return RangeRefusal(box, LengthInUnit(parsed, unit));
}

EditRefusal ReadPlainValue(const NumberBoxModel& box, double& value)
{
    if (ReadPlainNumberBox(box, value))
        return EditRefusal::None;
    return RangeRefusal(box, ParseNumberBoxText(box));
}

// The riser box's list, or why the text is none: no number, parts that are no heights, a
// height past the box's range, or no height above 0 (a "0" would empty the arm's list).
EditRefusal ReadRiserBox(const NumberBoxModel& box, LengthUnit unit, std::vector<Length>& risers)
{
    const QString text = TrimBlanks(box.text);
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return EditRefusal::NotANumber;
    bool outOfRange = false;
    bool unread = false;
    std::vector<Length> read = ParseRiserList(text, &outOfRange, &unread, unit);
    const Length maximum = RoundMillimetres(FindMasterdataField(static_cast<std::int32_t>(F::Riser))->maximum,
                                            OutOfRange::Clamp);
    // Unread parts are reported before range errors. A minus sign anywhere in such a text selects
    // BelowMinimum, so an unreadable "300;-5" is called too low rather than no list.
    if (unread)
        return text.contains(u'-') ? EditRefusal::BelowMinimum : EditRefusal::NotAHeightList;
    if (outOfRange || std::any_of(read.begin(), read.end(), [&](Length v) { return v > maximum; }))
        return EditRefusal::AboveMaximum;
    if (read.empty())
        return EditRefusal::NoRiserHeight;
    risers = std::move(read);
    return EditRefusal::None;
}

// Pairs Ignored with a reason. Ignored without one means the field does not belong to the record.
EditResult Refused(EditRefusal why)
{
    return {EditOutcome::Ignored, why};
}

}  // namespace

EditResult ApplyArmEdit(ArmModel& arm, MasterdataField field, const NumberBoxModel& box, LengthUnit unit)
{
    // The list is handled apart from the single lengths. A riser edit on another kind of arm falls
    // through to the kind check below and is ignored.
    if (field == F::Riser && arm.kind == ArmKind::Offset) {
        std::vector<Length> risers;
        if (const EditRefusal why = ReadRiserBox(box, unit, risers); why != EditRefusal::None)
            return Refused(why);
        if (risers == arm.offsetRiserHeights)
            return {EditOutcome::Unchanged};
        arm.offsetRiserHeights = std::move(risers);
        UpdateArmDerivedFields(arm);
        return {EditOutcome::Changed};
    }
    const bool straight = arm.kind == ArmKind::Straight;
    const bool offset = arm.kind == ArmKind::Offset;
    // Checked before the text is read, so a field of the wrong kind gives no refusal, whatever was
    // typed.
    if (!(IsStraightField(field) && straight) && !(IsOffsetField(field) && offset))
        return {EditOutcome::Ignored};
    Length value = 0;
    if (const EditRefusal why = ReadLengthValue(box, unit, value); why != EditRefusal::None)
        return Refused(why);
    value = AtLeastOne(value);

    Length* target = ArmLengthField(arm, field);
    if (!target || *target == value)
        return {target ? EditOutcome::Unchanged : EditOutcome::Ignored};
    *target = value;
    UpdateArmDerivedFields(arm);
    return {EditOutcome::Changed};
}

EditResult ApplyMoldEdit(MoldRecord& mold, MasterdataField field, const NumberBoxModel& box, LengthUnit unit)
{
    // Sizes and weight are edited in local copies, so an early return leaves the mold unchanged.
    Length length = mold.length;
    Length width = mold.width;
    Length height = mold.height;
    double weight = mold.weightKg;
    switch (field) {
    case F::MoldLength:
    case F::MoldWidth:
    case F::MoldHeight: {
        Length value = 0;
        if (const EditRefusal why = ReadLengthValue(box, unit, value); why != EditRefusal::None)
            return Refused(why);
        value = AtLeastOne(value);
        Length& target = field == F::MoldLength ? length : field == F::MoldWidth ? width : height;
        if (target == value)
            return {EditOutcome::Unchanged};
        target = value;
        break;
    }
    case F::MoldWeight: {
        double value = 0;
        if (const EditRefusal why = ReadPlainValue(box, value); why != EditRefusal::None)
            return Refused(why);
        // Rounds to tenths: 12.34 becomes 123.4, then 123, then 12.3. A weight of 0.04 becomes 0
        // and is refused below.
        weight = std::round(std::max(value, 0.0) * 10.0) / 10.0;
        // The import reads a missing weight as 0 and the solver then leaves the mold out: no edit
        // makes a mold unplannable.
        if (weight <= 0)
            return Refused(EditRefusal::NoWeight);
        if (std::abs(weight - mold.weightKg) <= kWeightChangedToleranceKg)
            return {EditOutcome::Unchanged};
        break;
    }
    case F::MoldCount: {
        double value = 0;
        if (const EditRefusal why = ReadPlainValue(box, value); why != EditRefusal::None)
            return Refused(why);
        const auto count = static_cast<std::int32_t>(std::lround(value));
        const std::int32_t stored = count < 1 ? 0 : count;
        if (stored == mold.moldCount)
            return {EditOutcome::Unchanged};
        // The count is written directly and returns here, as it plays no part in the size update
        // at the end.
        mold.moldCount = stored;
        return {EditOutcome::Changed};
    }
    default: return {EditOutcome::Ignored};
    }
    // A round mold keeps the larger of length and width: lowering one of them changes nothing.
    const Length diameter = std::max(length, width);
    // For a round mold of 500 by 500, a width of 400 leaves the larger side at 500 and is
    // Unchanged, while 600 raises it and goes on. Height and weight are exempt because they leave
    // the diameter alone and would otherwise be dropped.
    if (mold.round && field != F::MoldHeight && field != F::MoldWeight
        && diameter == std::max(mold.length, mold.width))
        return {EditOutcome::Unchanged};
    SetMoldSize(mold, length, width, height, weight, mold.round);
    return {EditOutcome::Changed};
}
