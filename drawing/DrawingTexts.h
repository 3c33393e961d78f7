#pragma once
// The texts the painters draw, in both languages side by side: the panes' messages, the riser
// tag of the 3D view and the masterdata preview's captions and dimension labels.

#include "model/UiLanguage.h"

#include <cstdint>

enum class DrawingText : std::uint8_t {
    SelectArmModelFirst,
    PaneNotFound,
    NoLowerView,
    RiserTag,
    OffsetArmCaption,
    StraightArmCaption,
    LengthDimension,
    WidthDimension,
    HeightDimension,
    SpiderDimension,
    HorizontalEnvelopeDimension,
    VerticalEnvelopeDimension,
    SpiderYDimension,
    RotationEnvelopeDimension,
    DeadHeightDimension,
    SelectArmRecord,
    SelectMoldRecord,
};

template <>
std::span<const UiTextRow<DrawingText>> UiTextTable<DrawingText>();
