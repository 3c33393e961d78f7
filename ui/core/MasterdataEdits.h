#pragma once
// The value model of the masterdata editor: which record field each number box edits, how a box
// is set up for it, and how a committed value changes the record (with the arm's derived fields).

#include "model/Length.h"
#include "model/Records.h"
#include "ui/core/MasterdataMode.h"
#include "ui/core/NumberBoxModel.h"

#include <cstdint>
#include <optional>
#include <span>

// The field numbers carried in the boxes' tags.
enum class MasterdataField : std::int32_t {
    MoldLength = 1,
    MoldWidth = 2,
    MoldHeight = 3,
    MoldWeight = 4,
    MoldCount = 5,
    Envelope = 11,
    StraightSpider = 12,
    DeadHeight = 13,
    OffsetVertEnvelope = 21,
    OffsetSpider = 22,
    OffsetSpiderY = 23,
    OffsetHorzEnvelope = 24,
    Riser = 25,
};

struct MasterdataFieldSpec {
    MasterdataField field;
    bool length = false;  // a length in the display unit; else a plain number
    double maximum = 0;  // mm for lengths
    double step = 0;  // mm for lengths
    std::int32_t decimals = 0;  // plain numbers only; lengths take the unit's
    std::int32_t gridWidth = 0;
};

// The spec of a field number, or none for a number that names no field.
const MasterdataFieldSpec* FindMasterdataField(std::int32_t field);

// Which box of the editor a number box is: its list, the record's index in it and the field.
struct MasterdataBoxTag {
    MasterdataMode mode = MasterdataMode::Molds;
    std::int32_t record = 0;
    std::int32_t field = 0;

    auto operator<=>(const MasterdataBoxTag&) const = default;
};

// The record's value of a field: micrometres for lengths, the plain number otherwise.
double MasterdataFieldValue(const MoldRecord& mold, MasterdataField field);
double MasterdataFieldValue(const ArmModel& arm, MasterdataField field);

// A box set up for the field (range, step, decimals) showing the value; lengths in the unit.
NumberBoxModel MakeMasterdataBox(const MasterdataFieldSpec& spec, double value, LengthUnit unit);
// The box of a record's field as the grid and the panel show it. The riser box holds the arm's
// whole riser list ("300,600", in the unit) and takes no arrow or wheel steps, which would
// leave one number of the list.
NumberBoxModel MakeMasterdataBox(const MasterdataFieldSpec& spec, const MoldRecord& mold, LengthUnit unit);
NumberBoxModel MakeMasterdataBox(const MasterdataFieldSpec& spec, const ArmModel& arm, LengthUnit unit);

// A plain box's committed number: its text with a comma read as a point, rounded to the box's
// decimals. False for a text that is no number or lies outside the range.
bool ReadPlainNumberBox(const NumberBoxModel& box, double& value);

// The riser height an arm shows: the first list entry, 0 for an empty list or an entry below 1.
Length ArmRiserHeight(const ArmModel& arm);

// Envelope, spider and dead height follow the kind's own fields; then the generic diameter and
// the spider levels. Values below 1 micrometre count as 0.
void UpdateArmDerivedFields(ArmModel& arm);

enum class EditOutcome : std::int32_t {
    Ignored,  // a field of the other kind, or a value refused (EditRefusal says why)
    Unchanged,  // the record already holds the value
    Changed,
};

// Why a committed text was refused; the record keeps its value.
enum class EditRefusal : std::uint8_t {
    None,
    NotANumber,  // "abc", an empty box
    BelowMinimum,  // "-5"
    AboveMaximum,  // "99999", "1e300"
    NotAHeightList,  // a riser list with parts that are no heights: "300;x"
    NoRiserHeight,  // a riser list without a height above 0: "0"
    NoWeight,  // a weight of 0: the mold could not be planned with
};

struct EditResult {
    EditOutcome outcome = EditOutcome::Ignored;
    EditRefusal refusal = EditRefusal::None;
};

// A committed box value applied to one record. The box is read as its field needs (lengths in
// the unit; the riser box as a list in the forms the masterdata import reads, "300,600" or
// "250/500", with at least one height above 0); the unchanged sizes of a mold come from the record's own length,
// width and height, the values its boxes show.
// A refused text changes nothing and names its reason.
EditResult ApplyMoldEdit(MoldRecord& mold, MasterdataField field, const NumberBoxModel& box, LengthUnit unit);
EditResult ApplyArmEdit(ArmModel& arm, MasterdataField field, const NumberBoxModel& box, LengthUnit unit);
