#pragma once
// Which labels of a picture to print so that none prints over another. Each label offers the
// areas its text would cover, best first (a full text, then a shorter one); it takes the first
// that meets no area already taken, or is left out. Labels are served in the order the caller
// gives, most important first. The screen panes and the saved pictures share this rule.

#include <QRectF>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Per label, the index of the area it prints in, or -1 when it is left out. `order` lists label
// indices, most important first; a label missing from it is left out. Areas closer than `gap`
// count as meeting. A label without areas, or with only empty ones, is left out. `reserved` are
// areas other texts of the picture hold (titles, tags): no label prints over them either.
std::vector<std::int32_t> SpaceLabels(std::span<const std::vector<QRectF>> choices,
                                      std::span<const std::size_t> order, double gap = 1.0,
                                      std::span<const QRectF> reserved = {});

// The same for labels of one area each: true for a label that is printed.
std::vector<bool> SpaceSingleLabels(std::span<const QRectF> areas, std::span<const std::size_t> order,
                                    double gap = 1.0, std::span<const QRectF> reserved = {});
