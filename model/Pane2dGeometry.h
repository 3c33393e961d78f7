#pragma once
// How a 2D pane of a given size maps spider millimetres to pixels. The pane painter draws with it
// and the pick and drag read the pointer with it, so a click lands on the copy drawn under it.

#include "model/Length.h"
#include "model/Records.h"

#include <QRectF>
#include <QSize>

struct Pane2dGeometry {
    float cx = 0.0f;
    float cy = 0.0f;
    float radius = 0.0f;  // of the spider disc, 14 pixels inside each edge of the pane
    float scale = 0.0f;  // pixels per millimetre

    // Sizes below one pixel count as one; a spider radius below 0.001 mm counts as 0.001 mm.
    Pane2dGeometry(QSize paneSize, Length spiderRadius);

    // A pane too small for a disc shows no copies.
    bool HasDisc() const { return radius > 0.0f; }

    float ScreenX(Length x) const;
    float ScreenY(Length y) const;  // screen y grows with -y
    // The copy's footprint box as it is drawn: its size around its centre.
    QRectF FootprintBox(const PlacedMold& copy) const;

    float MillimetresX(float px) const { return (px - cx) / scale; }
    float MillimetresY(float py) const { return (cy - py) / scale; }
};
