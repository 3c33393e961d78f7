/*
 * Fits the spider disc into the middle of the pane, as large as the smaller side allows, and turns
 * lengths into pixels about that centre. The constructor derives every field the other methods
 * read, so a pane of another size needs a new object.
 */
#include "model/Pane2dGeometry.h"

#include <algorithm>

namespace {

constexpr float kMargin = 14.0f;

// Each length in millimetres is rounded to single precision before it meets the scale.
float Pixels(float scale, Length value)
{
    return static_cast<float>(LengthToMillimetres(value)) * scale;
}

}  // namespace

Pane2dGeometry::Pane2dGeometry(QSize paneSize, Length spiderRadius)
{
    const float w = static_cast<float>(std::max(1, paneSize.width()));
    const float h = static_cast<float>(std::max(1, paneSize.height()));
    cx = w / 2;
    cy = h / 2;
    // A side of 28 pixels or less makes radius, and scale with it, zero or negative; check HasDisc
    // before mapping.
    radius = std::min(w - 2 * kMargin, h - 2 * kMargin) / 2;
    const double radiusMm = std::max(LengthToMillimetres(spiderRadius), 0.001);
    // A 428 x 328 pane has radius 150, so a 200 mm spider gets 0.75 pixels per millimetre.
    scale = static_cast<float>(static_cast<double>(radius) / radiusMm);
}

float Pane2dGeometry::ScreenX(Length x) const
{
    return cx + Pixels(scale, x);
}

float Pane2dGeometry::ScreenY(Length y) const
{
    return cy - Pixels(scale, y);
}

QRectF Pane2dGeometry::FootprintBox(const PlacedMold& copy) const
{
    const float px = ScreenX(copy.x);
    const float py = ScreenY(copy.y);
    const float halfW = Pixels(scale, copy.width) / 2;
    const float halfD = Pixels(scale, copy.depth) / 2;
    return QRectF(QPointF(px - halfW, py - halfD), QPointF(px + halfW, py + halfD));
}
