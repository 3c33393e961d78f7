#pragma once
// The plant's masterdata workbook in memory, and the cell access both sheet imports and the
// write-backs share: header lookup by aliases, cells as trimmed texts or as numbers.

#include "model/Length.h"
#include "model/Records.h"
#include "model/UiLanguage.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class XlsxWorkbook;
class XlsxWorksheet;

// One cell a write-back set: the sheet's name, the cell ("K3") and its text before and after, as
// the import reads them (empty for an empty cell).
struct MasterdataCellChange {
    QString sheet;
    QString cell;
    QString before;
    QString after;

    bool operator==(const MasterdataCellChange&) const = default;
};

struct MasterData {
    QString workbookPath;  // the imported workbook; write-backs go here
    std::vector<MoldRecord> molds;  // product sheet rows, in sheet order
    std::vector<ArmModel> arms;  // equipment sheet rows; straight kind before offset kind
    std::vector<QString> messages;  // import warnings and errors, in the order they arose
    // The cells the import wrote into the workbook on its own account (mold colours), one text
    // each naming sheet, cell, old -> new; each is among the messages too.
    std::vector<QString> cellsWritten;

    bool operator==(const MasterData&) const = default;
};

// Releases the messages, arms, molds and path, in that order.
void DestroyMasterData(MasterData& masterData);
// Member-wise copy.
void CopyMasterData(MasterData& target, const MasterData& source);

// Header comparison form: full-width forms read as their ASCII ones, blanks and ()*-/:[\]_{}
// dropped, A-Z lower-cased ("ＮＡＭＥ" is name, "长(cm)" is 长cm).
QString NormalizeHeaderText(const QString& text);

// The form in which two names (a mold's, a machine's model) read as one: full-width forms as their
// ASCII ones, blanks of any kind at the ends dropped and inside as one space, case ignored
// ("Tank", "TANK ", "Ｔａｎｋ" are one name).
QString NameKey(const QString& name);

// A list of header aliases (UTF-16 literals) as MapHeaderFields takes them.
template <typename Aliases>
QStringList HeaderAliasList(const Aliases& aliases)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(aliases.size()));
    for (const char16_t* alias : aliases)
        list.append(QString::fromUtf16(alias));
    return list;
}

// Two or more headers that could each be one field: their columns, left to right, and the one read.
struct HeaderChoice {
    std::size_t field = 0;  // index into the fields given to MapHeaderFields
    std::vector<int> columns;
    int read = -1;

    bool operator==(const HeaderChoice&) const = default;
};

struct HeaderColumns {
    int headerRow = 0;  // 0-based
    std::vector<int> columns;  // per field, -1 when the header row has none
    std::vector<HeaderChoice> choices;
};

// The header row of a sheet and its fields' columns (each field a list of aliases; at least the
// first 24 columns are examined). A header names a field only by one of the field's aliases:
// compared in NormalizeHeaderText's form, with or without a bracketed part ("模具重量(kg)"), an
// alias with or without a trailing kg, cm or mm; a header naming one field is never read as
// another. The header row is the one of the first ten naming the most fields (the first among
// equals, row 0 when none names any). Where two headers name one field, the leftmost is read and
// the choice names them.
HeaderColumns MapHeaderFields(XlsxWorksheet& sheet, const std::vector<QStringList>& fields);

// A number cell as FormatNumberText writes it, a text cell trimmed, empty and bool cells empty.
QString ReadCellText(XlsxWorksheet& sheet, int row, int column);

// Number and bool cells as stored, a text cell when the whole trimmed text is a number, else 0.
double ReadCellNumber(XlsxWorksheet& sheet, int row, int column);

// The text `written` in the form of the cell text `current` it replaces: when both hold the same
// number of numbers (runs of digits and "."), the current text with its numbers replaced in
// order, so its separators, marks and spacing stay ("250/500" takes 250,600 as "250/600");
// otherwise `written` itself.
QString KeepCellTextForm(const QString& current, const QString& written);

// A new empty workbook, or null when not even that fits in memory (callers report it as their
// own failure).
std::unique_ptr<XlsxWorkbook> NewWorkbookOrNull();

// The largest length a workbook value may give, either sign: 10 km. Anything larger (or not a
// finite number) is a bad value, never clamped to some largest length.
inline constexpr double kMaxSheetLengthMm = 1.0e7;
inline constexpr auto kMaxSheetLength = static_cast<Length>(MillimetresToMicrometres(kMaxSheetLengthMm));

// Millimetres to whole micrometres, halves away from zero; false, with the value untouched,
// when the figure is not finite or lies beyond kMaxSheetLengthMm.
bool SheetLengthFromMillimetres(double millimetres, Length& value);

// The largest weight (kg) and count a plant could have, either sign. A value past them, or not
// a finite number, is a bad value: refused with a message, never clamped.
inline constexpr double kMaxSheetWeightKg = 1.0e6;
inline constexpr double kMaxSheetCount = 1.0e6;

// True when the figure is finite and lies within `limit` of 0.
bool SheetValueInRange(double value, double limit);
// A count, weight or size the import keeps as read: in range and not negative. The import refuses
// any other (naming it) and reads it as its fallback, so a write-back reads it the same way.
bool SheetAmountAccepted(double value, double limit);

// What is wrong with a number cell of the masterdata: the import names the cell and reads its
// field's fallback instead.
enum class NumberCellFault : std::uint8_t {
    None,
    NotANumber,  // a text that is not a number as a whole
    Boolean,  // TRUE or FALSE
    Date,  // a number the cell shows as a date or a time
    Error,  // an error value (#N/A, #DIV/0!...)
    OutOfRange,  // past the field's limit, or not finite
    Negative,  // below 0 in a field that takes no negative value
};

// How a number field is read: the largest value it takes (either sign), whether it takes
// values below 0, and what a missing column or a refused cell reads as.
struct NumberField {
    double limit = 0.0;
    bool negative = false;
    double fallback = 0.0;
};

// The number fields of the two sheets. A length, width or height column of the product sheet
// takes any finite value here (what is no size is named with the row's sizes); an arm's load
// below 0 is taken and named as no limit.
inline constexpr NumberField kSeqField{kMaxSheetCount, true, 0.0};
inline constexpr NumberField kSheetCountField{kMaxSheetCount, false, 0.0};
inline constexpr NumberField kMoldCountField{kMaxMoldCount, false, 0.0};
inline constexpr NumberField kPartsPerCycleField{kMaxSheetCount, false, 1.0};
inline constexpr NumberField kMoldWeightField{kMaxMoldWeightKg, false, 0.0};
inline constexpr NumberField kSizeColumnField{1.0e300, true, 0.0};
inline constexpr NumberField kArmLengthField{kMaxSheetLengthMm, false, 0.0};
inline constexpr NumberField kArmLoadField{kMaxSheetWeightKg, true, 0.0};

struct NumberCellReading {
    double value = 0.0;  // the value taken: the cell's, 0 for an empty cell, else the fallback
    NumberCellFault fault = NumberCellFault::None;
    double read = 0.0;  // the number the cell gave, where it gave one
};

// The one reading of a number cell of the masterdata, for the imports and the write-backs alike,
// so that what a write-back compares with is what the import took. A column of -1 reads as the
// fallback, an empty cell (or blanks) as 0.
NumberCellReading ReadNumberCell(XlsxWorksheet& sheet, int row, int column, const NumberField& field);

// The import's warnings about single cells, each naming the sheet, the 1-based row with its
// record's name, the column's header and what was done with the value.
class SheetWarnings {
public:
    SheetWarnings(XlsxWorksheet& sheet, MasterData& masterData, UiLanguage language);

    // `what` says what is wrong with the value and what the import did with it. A column that is
    // not in the sheet (-1) is left out of the warning.
    void Add(int row, const QString& record, int column, const QString& what);
    // A column the header row lacks: the headers looked for, and what every row reads instead.
    void ColumnMissing(const QStringList& aliases, const UiTextPair& instead);
    // The sheet's header row, which warnings take column headers from; the rows above it that
    // hold anything are named as titles, not read.
    void TitleRows(int headerRow);
    // Headers that could each be the field of `aliases`: all of them, and the one read.
    void ColumnChoice(const QStringList& aliases, const HeaderChoice& choice);
    // A number cell (ReadNumberCell); a fault is named and the cell reads as the fallback.
    double Number(int row, const QString& record, int column, const NumberField& field);
    // What a fault says about the cell and that it reads as `fallback`.
    QString FaultText(int row, int column, const NumberCellReading& cell, double fallback);
    QString Pick(const UiTextPair& text) const { return PickUiText(language_, text); }
    XlsxWorksheet& Sheet() const { return sheet_; }

private:
    XlsxWorksheet& sheet_;
    MasterData& masterData_;
    UiLanguage language_;
    int headerRow_ = 0;
};

// Rounded half away from zero and clamped to the int32 range; NaN gives 0.
std::int32_t RoundToInt32(double value);
