#pragma once
// What a layout workbook stores and what opening one returns, and the writer of the hidden
// "Data" sheet that opening reads back.

#include "model/LayoutResult.h"
#include "model/Records.h"
#include "model/SolveOptions.h"
#include "model/ViewLimits.h"
#include "workbooks/MasterData.h"

#include <QString>

#include <cstdint>
#include <vector>

class XlsxWorksheet;

inline constexpr char16_t kLayoutDataMarker[] = u"Brasswickloft Halvorsett Layout Data";
inline constexpr char16_t kLayoutDataOlderMarker[] = u"Velmar Tarnwicket Layout Data";
inline constexpr std::int32_t kLayoutDataVersion = 13;
inline constexpr char16_t kLayoutDataSheetName[] = u"Data";

// The Clearance item a layout was shown at: the clearance it was solved at and the one it is
// measured and drawn at, and which of the items the page offered it was. A file written before it
// was kept has none: such a layout stands at its rules' effective target, its one item.
struct SavedClearanceItem {
    bool present = false;
    Length solveClearance = 0;
    Length shownClearance = 0;
    std::int32_t index = 0;
    std::int32_t count = 1;
    bool relaxedSearched = true;  // false: the page looked for no relaxed item (a handoff's)

    bool operator==(const SavedClearanceItem&) const = default;
};

struct SavedLayout {
    QString layoutName;
    QString fileName;  // full path of the workbook opened from or saved to
    QString stubNote;  // the page's status note
    std::int32_t armIndex = -1;  // into the arm list in use; -1 no arm
    std::vector<std::int32_t> quantities;  // parallel to the mold list in use
    std::vector<MoldRecord> molds;  // the layout's own snapshot (may hold what-if values)
    std::vector<ArmModel> arms;  // the layout's own snapshot
    SolveOptions options;  // the catalog pointer is never set here
    LayoutResult result;
    float viewAngleH = kDefaultViewAngleH;
    float viewAngleV = kDefaultViewAngleV;
    float viewZoom = kDefaultViewZoom;
    std::int32_t activeViewPane = 0;  // 0 upper 2D, 1 lower 2D, 2 3D
    std::int32_t viewShownCount = 0;
    float simMajorRpm = kDefaultMajorRpm;
    float simMinorRpm = kDefaultMinorRpm;
    bool useSavedSpecs = false;  // arms take precedence over the masterdata's
    bool optionsPresent = false;  // options are the layout's own
    // The molds are the layout's own, not the masterdata's (a scheduler handoff's): opening matches
    // none of them to a masterdata mold, so a shared name or sequence number takes nothing over.
    bool moldsOwn = false;
    SavedClearanceItem clearance;

    bool operator==(const SavedLayout&) const = default;
};

// Member-wise copy, move-assignment (the source ends in the default state) and reset.
void CopySavedLayout(SavedLayout& target, const SavedLayout& source);
void MoveAssignSavedLayout(SavedLayout& target, SavedLayout& source);
void DestroySavedLayout(SavedLayout& layout);

// The layout's molds when they are its own or it holds exactly as many as the masterdata, else the
// masterdata's.
const std::vector<MoldRecord>& SavedLayoutMoldsInUse(const MasterData& masterData, const SavedLayout& layout);
// The layout's arms when useSavedSpecs is set and it holds some, else the masterdata's.
const std::vector<ArmModel>& SavedLayoutArmsInUse(const MasterData& masterData, const SavedLayout& layout);
// The arm at armIndex of the arm list in use; null when the index selects none.
const ArmModel* SavedLayoutArmInUse(const MasterData& masterData, const SavedLayout& layout);

// The requested total (sum of the positive quantities), the metrics of the selected arm and the
// copies left unplaced (by mold, from the quantities and the placements) into the layout's result.
void RecomputeLayoutSummary(const MasterData& masterData, SavedLayout& layout);

// Fills the "Data" sheet (format version 13) of a new layout workbook and hides it. Only the
// mold and arm lists of the masterdata are read. Records edits only; cannot fail. A view angle,
// zoom or simulation speed that is no finite number is written as its default, never as a
// cell a spreadsheet shows as an error. With `cuts` given, a text past a cell's limit is cut
// with a warning there naming the field or mold (CellTextNamingCut), not the hidden cell.
void WriteLayoutDataSheet(XlsxWorksheet& sheet, const MasterData& masterData, const SavedLayout& layout,
                          std::vector<QString>* cuts = nullptr);
