#pragma once
// What the masterdata editor shows, as plain records the widgets lay out: the grid (one group of
// rows for the molds, two for straight and offset arms), the parameter panel of the selected
// record, the status line and the Save button.

#include "model/DisplayText.h"
#include "ui/core/MasterdataEdits.h"
#include "ui/core/NumberBoxModel.h"
#include "ui/core/Seams.h"
#include "workbooks/MasterData.h"

#include <QString>

#include <cstdint>
#include <vector>

// A grid or panel box as the handlers name it, and back.
inline ControlRef MasterdataBoxRef(ControlKind kind, const MasterdataBoxTag& tag)
{
    return ControlRef{kind, 0, tag.record, tag.field, tag.mode};
}
inline MasterdataBoxTag MasterdataBoxTagOf(const ControlRef& box)
{
    return MasterdataBoxTag{box.mode, box.index, box.field};
}

// One number box: its tag and its setup.
struct MasterdataBoxView {
    MasterdataBoxTag tag;
    NumberBoxModel box;
    std::int32_t width = 0;
};

// A column caption: docked right with its width, or filling the rest when the width is 0.
struct MasterdataColumn {
    QString text;
    std::int32_t width = 0;
};

struct MasterdataRowColours {
    std::uint32_t fill = 0;
    std::uint32_t stroke = 0;
};
// Grid row colours: the selected record's, else by the parity of the record index.
MasterdataRowColours MasterdataRowColoursFor(std::int32_t recordIndex, bool selected);

struct MasterdataRowView {
    std::int32_t record = 0;  // the row's tag: index into molds or the whole arms list
    QString leading;  // seq or the arm kind
    QString name;  // mold or model name, filling the rest
    std::uint32_t nameColour = 0;  // 0: the default text colour
    std::vector<MasterdataBoxView> boxes;  // docked right in this order
};

struct MasterdataGroupView {
    QString title;  // empty for the molds
    std::int32_t leadingWidth = 42;
    MasterdataColumn leadingHeader;
    std::vector<MasterdataColumn> columns;  // docked right, above the boxes of the same order
    MasterdataColumn nameHeader;
    std::vector<MasterdataRowView> rows;
    QString emptyText;  // shown instead of rows when there are none
    std::int32_t rowHeight = 26;
    std::int32_t height = 0;  // arm groups: the group's whole height
};

struct MasterdataGridView {
    MasterdataMode mode = MasterdataMode::Molds;
    QString noRecordsText;  // set when the mode has no records at all
    std::vector<MasterdataGroupView> groups;
    std::int32_t selected = -1;
    std::int32_t contentHeight = 30;
};

struct MasterdataParamRowView {
    QString label;
    MasterdataBoxView box;
};

struct MasterdataPanelView {
    bool empty = true;  // no record selected: the panel stays empty
    QString title;
    std::int32_t labelWidth = 154;
    std::int32_t selected = -1;
    std::vector<MasterdataParamRowView> rows;
};

struct MasterdataStatusView {
    QString text;
    bool refused = false;  // the text says why a typed value was not taken
    bool saveEnabled = false;
    QString saveCaption;
};

struct MasterdataViewContext {
    const MasterData& masterdata;
    MasterdataMode mode = MasterdataMode::Molds;
    std::int32_t selected = -1;
    LengthUnit unit = LengthUnit::Millimetre;
    UiLanguage language = UiLanguage::English;
};

// The number of records of the mode.
std::int32_t MasterdataRecordCount(const MasterData& masterdata, MasterdataMode mode);

MasterdataGridView BuildMasterdataGridView(const MasterdataViewContext& context);
MasterdataPanelView BuildMasterdataPanelView(const MasterdataViewContext& context);
MasterdataStatusView BuildMasterdataStatusView(const MasterData& masterdata, MasterdataMode mode, bool dirty,
                                               UiLanguage language);
