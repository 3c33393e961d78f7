#pragma once
// The equipment sheet (second worksheet of the masterdata workbook): one machine per row with
// the sizes of its straight arm and its offset arm, in millimetres.

#include "model/Length.h"
#include "model/Records.h"
#include "model/UiLanguage.h"

#include <QString>

#include <cstdint>
#include <vector>

class XlsxWorksheet;
struct HeaderChoice;
struct MasterData;

// Column of each equipment field, -1 when the header row has none.
struct EquipmentColumnMap {
    std::int32_t Model = -1;
    std::int32_t StraightEnvelopeDiaMm = -1;
    std::int32_t StraightSpiderDiaMm = -1;
    std::int32_t StraightDeadHeightMm = -1;
    std::int32_t OffsetArmVertDiaMm = -1;
    std::int32_t OffsetArmSpiderDiaMm = -1;
    std::int32_t OffsetArmSpiderYMm = -1;
    std::int32_t OffsetArmHorzDiaMm = -1;
    std::int32_t OffsetArmRiserHeightMm = -1;
    std::int32_t MaxLoadWeightKg = -1;

    std::int32_t HeaderRow = 0;  // 0-based; the rows below it are data

    bool operator==(const EquipmentColumnMap&) const = default;
};

// The values of one equipment row, lengths in micrometres.
struct EquipmentRowValues {
    QString model;
    Length straightEnvelope = 0;
    Length straightSpider = 0;
    Length straightDeadHeight = 0;
    Length offsetVertEnvelope = 0;
    Length offsetSpider = 0;
    Length offsetSpiderY = 0;
    Length offsetHorzEnvelope = 0;
    std::vector<Length> risers;
    double maxLoadKg = 0.0;
};

// The columns of the equipment fields (MapHeaderFields), so that no column is read as two of
// them; `choices`, when given, gets the headers that could each be one field.
EquipmentColumnMap MapEquipmentColumns(XlsxWorksheet& sheet, std::vector<HeaderChoice>* choices = nullptr);

// Appends one arm per arm kind with data and a spider diameter, straight before offset, and the
// row messages (rows 1 to 4999 at most). A sheet without a model column gives a message and no
// arms; any other column missing, and headers that could each be one field, give one warning each
// before the rows; a length of a kind that is negative, not finite or too large is a bad value: that kind
// of the row gives a message and no arm. A repeated model (compared by NameKey) is named.
void ImportEquipmentSheet(XlsxWorksheet& sheet, MasterData& masterData,
                          UiLanguage language = UiLanguage::Chinese);

// Remark rows mention 停用, 未用, 用于, 说明 or 列.
bool IsRemarkText(const QString& text);

// Riser heights of a text such as "300,600" or "250/500" (millimetres unless `unit` says
// otherwise); tokens that do not parse or are below 1 micrometre are dropped. A height beyond the
// largest sheet length is dropped too and sets *outOfRange when given. *unreadParts, when given, is
// set when the text holds something else than heights, separators (blanks , ， 、 / ; ；) and a
// lone dash.
std::vector<Length> ParseRiserList(const QString& text, bool* outOfRange = nullptr,
                                   bool* unreadParts = nullptr, LengthUnit unit = LengthUnit::Millimetre);

// The riser text of a list in the unit as ParseRiserList reads it back: each height (0 when
// below 1 micrometre) without trailing zeros (millimetres with 3 decimals at most, inches 5),
// joined by `separator`.
QString RiserListText(const std::vector<Length>& risers, LengthUnit unit, const QString& separator);

// True when the 0-based row still holds the arm: its model cell reads as the arm's model.
bool EquipmentRowHoldsArm(XlsxWorksheet& sheet, const EquipmentColumnMap& map, int row, const ArmModel& arm);

// Builds the arm of one kind (0 straight, 1 offset) from a row read at the 1-based sheet row
// and appends it to the masterdata.
void BuildArmModel(const EquipmentRowValues& values, std::int32_t sheetRow, ArmKind kind,
                   MasterData& masterData);
