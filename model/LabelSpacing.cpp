/*
 * Hands out areas in one greedy pass: the list of taken rectangles starts with the reserved ones,
 * and each served label adds the first of its areas that overlaps none of them. A taken area is
 * never given back, so an earlier label does not yield to a later one. The one-area form wraps its
 * input and runs the same pass.
 */
#include "model/LabelSpacing.h"

#include <algorithm>
#include <cmath>

namespace {

// An infinite width passes isValid(), so the edges are checked too.
bool Usable(const QRectF& area)
{
    return area.isValid() && std::isfinite(area.left()) && std::isfinite(area.top())
           && std::isfinite(area.right()) && std::isfinite(area.bottom());
}

}  // namespace

std::vector<std::int32_t> SpaceLabels(std::span<const std::vector<QRectF>> choices,
                                      std::span<const std::size_t> order, double gap,
                                      std::span<const QRectF> reserved)
{
    std::vector<std::int32_t> chosen(choices.size(), -1);
    std::vector<bool> served(choices.size(), false);
    // Each area gives half the gap: with gap 1.0, neighbours 0.8 apart overlap by 0.2 once padded,
    // while at 1.0 they only touch, which intersects() does not count.
    const double half = std::max(0.0, gap) / 2.0;
    std::vector<QRectF> taken;
    for (const QRectF& area : reserved)
        if (Usable(area))
            taken.push_back(area.adjusted(-half, -half, half, half));
    for (const std::size_t i : order) {
        // Serving a repeated index again would test the label against its own taken area.
        if (i >= choices.size() || served[i])
            continue;
        served[i] = true;
        const std::vector<QRectF>& areas = choices[i];
        for (std::size_t k = 0; k < areas.size(); ++k) {
            if (!Usable(areas[k]))
                continue;
            const QRectF padded = areas[k].adjusted(-half, -half, half, half);
            const bool meets = std::any_of(taken.begin(), taken.end(),
                                           [&](const QRectF& t) { return t.intersects(padded); });
            if (meets)
                continue;
            taken.push_back(padded);
            chosen[i] = static_cast<std::int32_t>(k);
            break;
        }
    }
    return chosen;
}

std::vector<bool> SpaceSingleLabels(std::span<const QRectF> areas, std::span<const std::size_t> order,
                                    double gap, std::span<const QRectF> reserved)
{
    std::vector<std::vector<QRectF>> choices;
    choices.reserve(areas.size());
    for (const QRectF& area : areas)
        choices.push_back({area});
    const std::vector<std::int32_t> chosen = SpaceLabels(choices, order, gap, reserved);
    std::vector<bool> printed(chosen.size());
    for (std::size_t i = 0; i < chosen.size(); ++i)
        printed[i] = chosen[i] == 0;
    return printed;
}
