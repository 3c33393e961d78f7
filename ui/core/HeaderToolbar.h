#pragma once
// The header toolbar as plain values: its items with their captions and places (the widgets only
// create them), the tags its commands dispatch by, and what it shows for the active tab.

#include "model/DisplayText.h"
#include "ui/core/ButtonRole.h"
#include "ui/core/NumberBoxModel.h"
#include "ui/core/ToolbarTags.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// The toolbar's four number boxes (ControlKind::ToolbarBox, index = this value).
enum class ToolbarBox : std::int32_t {
    AngleH = 0,
    AngleV = 1,
    MajorRpm = 2,
    MinorRpm = 3,
};
inline constexpr std::int32_t kToolbarBoxCount = 4;

enum class ToolbarItemKind : std::int32_t {
    Button,
    Separator,
    Label,
    NumberBox,
    EditSpecsCheck,
};

// One item of the toolbar strip, in pixels of the strip.
struct ToolbarItem {
    ToolbarItemKind kind = ToolbarItemKind::Button;
    QString caption;
    ToolbarTag tag = ToolbarTag::None;
    ToolbarFileCommand file = ToolbarFileCommand::None;
    ToolbarBox box = ToolbarBox::AngleH;  // for number boxes
    ButtonRole role = ButtonRole::Quiet;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // What it does, with its keys; the keys in QKeySequence's portable text ("Ctrl+Shift+Z").
    QString tooltip;
    QStringList shortcuts;
    bool shown = true;  // a separator at the edge of a wrapped row is not shown

    bool operator==(const ToolbarItem&) const = default;
};

struct ToolbarLayout {
    std::vector<ToolbarItem> items;  // left to right
    std::int32_t stripWidth = 0;
};

// The toolbar's items in their order with captions in the language and their places.
ToolbarLayout BuildToolbarLayout(UiLanguage language);

// The strip placed into rows of a narrower window: the groups between separators keep their
// spacing and go to the next row whole when they do not fit; the status label takes the rest of
// the last row while its text (statusWidth) and kToolbarStatusMinWidth fit there, else a row of
// its own.
inline constexpr std::int32_t kToolbarRowHeight = 32;
inline constexpr std::int32_t kToolbarStatusMinWidth = 120;
struct ToolbarRows {
    std::vector<ToolbarItem> items;  // the layout's items, x and y within the rows
    QRect status;
    std::int32_t height = kToolbarRowHeight;

    bool operator==(const ToolbarRows&) const = default;
};
ToolbarRows WrapToolbarLayout(const ToolbarLayout& layout, std::int32_t width, std::int32_t statusWidth = 0);
// The narrowest width the rows can take: the widest group, or the status label's minimum.
std::int32_t ToolbarMinimumWidth(const ToolbarLayout& layout);

// The number box settings of a toolbar box (range, step, start value).
struct ToolbarBoxRange {
    double minimum = 0;
    double maximum = 0;
    double step = 1;
    double start = 0;
};
ToolbarBoxRange ToolbarBoxSettings(ToolbarBox box);
// The number box of a toolbar box (whole numbers in its range) showing its start value.
NumberBoxModel ToolbarBoxModel(ToolbarBox box);

// What the toolbar shows for the active tab.
struct ToolbarView {
    bool pageActive = false;
    bool editSpecsEnabled = false;
    // Enabled state of the tagged buttons, by tag.
    bool undo = false, redo = false, rotate = false, toUpper = false, toLower = false;
    bool reset3d = false, sim = false, stop = false, step = false;
    bool reload = false, saveMaster = false;
    ButtonRole simRole = ButtonRole::Secondary;
    ButtonRole stopRole = ButtonRole::Secondary;
    std::array<double, kToolbarBoxCount> boxValues{45, 25, 4, 1};
    bool boxesEnabled = false;
    // Why a disabled button is disabled, by tag (Rotate, ToUpper, ToLower); empty when enabled.
    std::map<ToolbarTag, QString> disabledTips;

    bool operator==(const ToolbarView&) const = default;
};

// Whether the view enables the tagged button.
bool ToolbarButtonEnabled(const ToolbarView& view, ToolbarTag tag);
