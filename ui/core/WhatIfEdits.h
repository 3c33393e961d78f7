#pragma once
// What-if edits of a layout page: which mold values were edited on the page, and what Save Master
// writes from them: those values only, never one the page merely kept while the masterdata moved on.

#include "model/Length.h"
#include "model/Records.h"
#include "model/UiLanguage.h"
#include "ui/core/LayoutPage.h"
#include "workbooks/MasterData.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

enum class WhatIfField : std::uint8_t {
    MoldLength,
    MoldWidth,
    MoldHeight,
    MoldWeight,
};

// One value Save Master writes: the masterdata's value and the page's (micrometres, or kg).
struct WhatIfChange {
    QString moldName;
    WhatIfField field = WhatIfField::MoldLength;
    double before = 0;
    double after = 0;

    bool operator==(const WhatIfChange&) const = default;
};

// The masterdata molds Save Master changes, each with the page's edited values laid over the
// masterdata's own, and the values that change.
struct WhatIfWrite {
    std::vector<std::size_t> masterIndices;
    std::vector<std::size_t> pageIndices;  // the page's molds they come from, parallel too
    std::vector<MoldRecord> molds;  // parallel to masterIndices
    std::vector<WhatIfChange> changes;
};

// The weight as the page and the masterdata tabs show and edit it: in tenths of a kg.
std::int64_t ShownWeight(double kg);

// Which of a page's marked values a plan takes: the page's own edits, the values an opened file
// kept, or both.
enum class WhatIfScope : std::uint8_t {
    OwnEdits,
    FileValues,
    Both,
};

// The edit marks of one mold, none when the index is past the page's marks.
WhatIfFields PageWhatIfFields(const PageDocument& page, std::size_t moldIndex);

// Marks the values of page mold `moldIndex` that an edit changed from `before`: sizes as
// MoldSpecView shows them, the weight where its shown one-decimal value changed. A value an opened
// file kept becomes the page's own edit.
void MarkWhatIfEdit(PageDocument& page, std::size_t moldIndex, const MoldRecord& before);

// The file-kept values of a page whose molds came with a layout workbook: every value that differs
// from the masterdata's mold of the same row, sequence and name.
std::vector<WhatIfFields> WhatIfFieldsDiffering(const std::vector<MoldRecord>& pageMolds,
                                                const std::vector<MoldRecord>& masterMolds);

// The page's marked values that differ from the masterdata's, laid over the masterdata's molds.
// A page mold is matched to the masterdata's by its row, sequence and name; one without a match
// is left out.
WhatIfWrite PlanWhatIfWrite(const PageDocument& page, const MasterData& masterdata,
                            WhatIfScope scope = WhatIfScope::OwnEdits);
// Forgets the marks in `scope` of the page molds a write put into the masterdata.
void ForgetWrittenMarks(PageDocument& page, const WhatIfWrite& write, const std::vector<bool>& written,
                        WhatIfScope scope);

// "Kayak: weight 70.0 kg -> 72.0 kg", lengths in the unit.
QString WhatIfChangeText(const WhatIfChange& change, LengthUnit unit, UiLanguage language);
