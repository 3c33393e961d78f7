#pragma once
// The captions only the widgets show, in both languages side by side: the main window's tab
// names, the layout tab's card headings and columns, the masterdata editor's preview heading.
// Texts the window core writes live in ui/core's tables.

#include "model/UiLanguage.h"

#include <cstdint>

enum class WidgetText : std::uint8_t {
    MoldDataTab,
    ArmDataTab,
    GeometryPreview,
    UpperHeading,
    LowerHeading,
    OrientationLegend,
    ClearanceCaption,
    SeqCaption,
    NameCaption,
    LengthCaption,
    WidthCaption,
    HeightCaption,
    WeightCaption,
    NeedCaption,
    LoadCaption,
    ArmCaption,
    ModelCaption,
    TabNotFound,
};

template <>
std::span<const UiTextRow<WidgetText>> UiTextTable<WidgetText>();
