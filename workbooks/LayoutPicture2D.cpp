/*
 * Draws a layout result as a flat EMF picture: one or two spider panes, an optional note and a
 * status footer. RenderLayout2DEmf gathers the shared figures once with MakeSpiderPaneContext,
 * then calls DrawSpiderPane2D for each side shown. A pane is painted from back to front: disc,
 * cross, molds with their labels, and last the centre of gravity marker. Millimetres become pixels
 * by one scale that makes the spider's radius the disc's radius, with y pointing up. Pens and
 * brushes are put back to the former ones before they are deleted, because GDI must not delete an
 * object that is still selected.
 */
#include "workbooks/LayoutPicture2D.h"

#include "model/ArmGeometry.h"
#include "model/PlacementRules.h"
#include "platform/EmfWriter.h"
#include "workbooks/LayoutWorkbookHelpers.h"
#include "workbooks/MetafileText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using platform::EmfCanvas;
using platform::EmfColour;
using platform::EmfColourFromRgb;
using platform::EmfHandle;
using platform::EmfRect;

// Two panes with a left margin of 42 and a gap of 30 span 42 to 735 and 765 to 1458.
constexpr double kPaneWidth = 693.0;
constexpr double kDiscRadius = 332.5;
constexpr double kDiscCentreY = 465.0;
// The disc's centre minus and plus its radius, 132.5 and 797.5, rounded as Rnd does. These two
// must change together with kDiscRadius and kDiscCentreY, or the outline no longer matches the
// scale of the molds.
constexpr std::int32_t kDiscTop = 133;
constexpr std::int32_t kDiscBottom = 798;

// Colours are written as 0xRRGGBB and go through EmfColourFromRgb before the canvas gets them.
constexpr std::int32_t kTitleRgb = 0x3C3C3C;
constexpr std::int32_t kDiscOutlineRgb = 0x4682B4;
constexpr std::int32_t kDiscFillRgb = 0xF2F8FC;
constexpr std::int32_t kCrossRgb = 0xB0C4DE;
constexpr std::int32_t kAlertRgb = 0xDC143C;
constexpr std::int32_t kNoPaletteRgb = 0x78B8AA;
constexpr std::int32_t kLabelRgb = 0x000000;
constexpr std::int32_t kOkRgb = 0x008000;
constexpr std::int32_t kWarningRgb = 0xB45309;
constexpr std::int32_t kNoteRgb = 0x696969;

// Far beyond the canvas, yet with room for the offsets added to a coordinate (label insets,
// marker squares, pen widths) and for the width of a box, all in 32 bits.
constexpr std::int32_t kFarPixel = 100'000'000;

// Nearest integer, halves away from zero; a value that is not finite or far off the canvas
// is pinned so that a broken figure cannot make the rounding or later offsets undefined.
std::int32_t Rnd(double v)
{
    // NaN has to be caught before the clamp: its comparisons with both limits are false, so
    // std::clamp would hand it on to lround. Infinities are pinned by the clamp.
    if (std::isnan(v)) {
        return 0;
    }
    constexpr double lo = -kFarPixel;
    constexpr double hi = kFarPixel;
    return static_cast<std::int32_t>(std::lround(std::clamp(v, lo, hi)));
}

Length Negated(Length v)
{
    // The lowest value has no positive counterpart, so negating it would overflow; it becomes the
    // largest value instead.
    return v == std::numeric_limits<Length>::min() ? std::numeric_limits<Length>::max() : -v;
}

// A solid pen and brush made, selected, used by draw, restored and deleted.
template <typename Draw>
void WithPenAndBrush(EmfCanvas* c, std::int32_t penWidth, std::int32_t penRgb, EmfHandle brush, Draw draw)
{
    // Just the pen is made and deleted here. The brush belongs to the caller, which lets a stock
    // brush be passed as well as one the caller deletes afterwards.
    const EmfHandle pen =
        c->CreatePen(platform::kPenSolid, penWidth, EmfColourFromRgb(static_cast<std::uint32_t>(penRgb)));
    const EmfHandle oldPen = c->SelectObject(pen);
    const EmfHandle oldBrush = c->SelectObject(brush);
    draw();
    c->SelectObject(oldBrush);
    c->SelectObject(oldPen);
    c->DeleteObject(pen);
}

}  // namespace

QString FormatLengthWithUnit(double millimetres, LengthUnit unit)
{
    // Meant for figures already computed in millimetres, such as the footer's offset: two decimals
    // in inches, whole millimetres otherwise.
    if (unit == LengthUnit::Inch) {
        return FixedText(MillimetresToInches(millimetres), 2) + QStringLiteral(" in");
    }
    return FixedText(millimetres, 0) + QStringLiteral(" mm");
}

QString FormatLengthWithUnitText(Length value, LengthUnit unit)
{
    return FormatLengthText(value, unit, 5, true) + QChar(u' ') + LengthUnitSymbol(unit);
}

std::int32_t MoldFillColour(std::span<const MoldRecord> masterMolds, std::span<const std::int32_t> palette,
                            std::int32_t moldIndex)
{
    // The mold's own colour wins when the index is in range and the colour is not negative. Zero
    // therefore counts as a colour, black, while a negative value means that none is set.
    if (moldIndex >= 0 && static_cast<std::size_t>(moldIndex) < masterMolds.size()
        && masterMolds[static_cast<std::size_t>(moldIndex)].colorRgb >= 0) {
        return masterMolds[static_cast<std::size_t>(moldIndex)].colorRgb;
    }
    if (!palette.empty()) {
        // Any index finds a palette entry by its remainder: with 5 colours, index 13 takes entry 3
        // and index -2 takes entry 2. The index is widened to 64 bits first because the magnitude
        // of the lowest 32-bit value does not fit in 32 bits.
        const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(moldIndex));
        return palette[static_cast<std::size_t>(magnitude % static_cast<std::int64_t>(palette.size()))];
    }
    return kNoPaletteRgb;
}

platform::EmfColour MoldOutlineColour(std::span<const MoldRecord> masterMolds,
                                      std::span<const std::int32_t> palette, std::int32_t moldIndex)
{
    // The outline is the fill with each channel at 58 percent, so it stays recognisable as the
    // same mold: 0xC86432 (200, 100, 50) becomes 0x743A1D (116, 58, 29). The mask drops anything
    // above the 24 colour bits.
    const auto rgb = static_cast<std::uint32_t>(MoldFillColour(masterMolds, palette, moldIndex)) & 0xFFFFFFu;
    auto shade = [](std::uint32_t channel) {
        return static_cast<std::uint32_t>(std::clamp(Rnd(channel * 0.58), 0, 255));
    };
    const std::uint32_t r = shade((rgb >> 16) & 0xFF), g = shade((rgb >> 8) & 0xFF), b = shade(rgb & 0xFF);
    return EmfColourFromRgb((r << 16) | (g << 8) | b);
}

void DrawCentreOfGravityMarker(platform::EmfCanvas* canvas, std::int32_t x, std::int32_t y)
{
    if (canvas == nullptr) {
        return;
    }
    // A centre far off the canvas (a 3D projection pinned at the 32-bit limits) stays far off.
    x = std::clamp(x, -kFarPixel, kFarPixel);
    // The limits leave room for the 6 pixels added below; 2147483647 + 6 would overflow.
    y = std::clamp(y, -kFarPixel, kFarPixel);
    // With the null brush the squares are bare outlines, so the mold beneath stays visible. It is
    // a stock object and is not deleted.
    const EmfHandle noFill = EmfCanvas::GetStockObject(platform::StockObject::NullBrush);
    WithPenAndBrush(canvas, 2, kAlertRgb, noFill, [&] { canvas->Rectangle({x - 6, y - 6, x + 6, y + 6}); });
    WithPenAndBrush(canvas, 2, kAlertRgb, noFill, [&] { canvas->Rectangle({x - 3, y - 3, x + 3, y + 3}); });
}

// Draws one spider into the pane whose left edge is x0; a null canvas draws nothing. areaMm2 and
// weightKg are printed in the summary as given, whereas the marker is worked out from the weights
// of the placements themselves, so the two can differ.
void DrawSpiderPane2D(const SpiderPaneContext& context, double x0, const QString& title,
                      std::span<const PlacedMold> placements, SpiderSide side, double areaMm2,
                      double weightKg)
{
    EmfCanvas* c = context.canvas;
    if (c == nullptr) {
        return;
    }
    const double cx = x0 + kPaneWidth / 2.0;
    const std::int32_t left = Rnd(x0);
    const std::int32_t right = Rnd(x0 + kPaneWidth);

    DrawTextBox(c, {left, 42, right, 70}, title, EmfColourFromRgb(kTitleRgb), -22, true,
                kDtCenter | kDtVCenter | kDtSingleLine);

    const std::int32_t discLeft = Rnd(cx - kDiscRadius);
    const std::int32_t discRight = Rnd(cx + kDiscRadius);
    {
        const EmfHandle fill = c->CreateSolidBrush(EmfColourFromRgb(kDiscFillRgb));
        WithPenAndBrush(c, 2, kDiscOutlineRgb, fill, [&] {
            c->Ellipse({discLeft, kDiscTop, discRight, kDiscBottom});
        });
        // The brush can go now, since WithPenAndBrush has already selected the former one again.
        c->DeleteObject(fill);
    }
    {
        const EmfHandle pen = c->CreatePen(platform::kPenSolid, 1, EmfColourFromRgb(kCrossRgb));
        const EmfHandle oldPen = c->SelectObject(pen);
        c->MoveToEx({discLeft, Rnd(kDiscCentreY)});
        c->LineTo({discRight, Rnd(kDiscCentreY)});
        c->MoveToEx({Rnd(cx), kDiscTop});
        c->LineTo({Rnd(cx), kDiscBottom});
        c->SelectObject(oldPen);
        c->DeleteObject(pen);
    }

    const double scale = context.scale;
    double totalWeight = 0.0;
    double sumX = 0.0;
    double sumY = 0.0;
    // Molds are painted in list order, so where two overlap the later one covers the earlier one
    // and its label.
    for (const PlacedMold& p : placements) {
        // Placements are measured from the spider's centre. At a spider radius of 500 mm the scale
        // is 0.665, so a mold at x 100 mm, y 200 mm has its centre 66.5 pixels right of the disc's
        // and at height 465 - 133 = 332. Subtracting y turns the canvas's downward axis, so
        // positive y is drawn upwards.
        const double px = cx + LengthToMillimetres(p.x) * scale;
        const double py = kDiscCentreY - LengthToMillimetres(p.y) * scale;
        const double halfW = LengthToMillimetres(p.width) * scale / 2.0;
        const double halfH = LengthToMillimetres(p.depth) * scale / 2.0;
        const EmfRect box{Rnd(px - halfW), Rnd(py - halfH), Rnd(px + halfW), Rnd(py + halfH)};

        bool flagged = false;
        // The geometry checks need an arm; without one no mold is flagged.
        if (context.armPresent) {
            double zLow = 0.0;
            double zHigh = 0.0;
            // Fills zLow and zHigh from the side, the arm and the mold's height, so it must run
            // before the envelope check that reads them.
            MoldZRange(side, context.effectiveArm, context.centreDeadHeightMm,
                       MoldHeightOrDefault(context.molds, p.moldIndex), zLow, zHigh);
            flagged =
                !FitsRotationEnvelope(p, side, zLow, zHigh, context.effectiveArm, context.envelopeRadiusMm)
                || IntrudesCentreDeadZone(p, side, context.centreDeadHeightMm, context.molds);
        }

        const EmfHandle fill = c->CreateSolidBrush(EmfColourFromRgb(
            static_cast<std::uint32_t>(MoldFillColour(context.masterMolds, context.palette, p.moldIndex))));
        // A flagged mold keeps its fill colour, so it can still be told apart; the thicker alert
        // outline takes the place of the shaded one.
        const EmfHandle pen =
            flagged ? c->CreatePen(platform::kPenSolid, 3, EmfColourFromRgb(kAlertRgb))
                    : c->CreatePen(platform::kPenSolid, 2,
                                   MoldOutlineColour(context.masterMolds, context.palette, p.moldIndex));
        const EmfHandle oldPen = c->SelectObject(pen);
        const EmfHandle oldBrush = c->SelectObject(fill);
        if (p.round) {
            c->Ellipse(box);
        } else {
            c->Rectangle(box);
        }
        // Both former objects are selected again before the pen and brush are deleted. Skipping
        // this would also leak two handles per mold.
        c->SelectObject(oldBrush);
        c->SelectObject(oldPen);
        c->DeleteObject(pen);
        c->DeleteObject(fill);

        // A placement whose index is outside the mold list is still drawn, but has no name to show
        // and gets no label.
        if (p.moldIndex >= 0 && static_cast<std::size_t>(p.moldIndex) < context.molds.size()) {
            const LengthUnit unit = context.unit;
            // The label shows y with its sign turned: a mold drawn 200 mm above the centre reads
            // -200 as its second number. Negated guards the lowest value.
            const QString label = context.molds[static_cast<std::size_t>(p.moldIndex)].name + QChar(u'\n')
                                  + QChar(u'(') + FormatLengthText(p.x, unit, 5, true) + QStringLiteral(", ")
                                  + FormatLengthText(Negated(p.y), unit, 5, true) + QStringLiteral(") ")
                                  + LengthUnitSymbol(context.unit);
            DrawTextBox(c, {box.left + 6, box.top + 6, box.right - 6, box.bottom - 6}, label,
                        EmfColourFromRgb(kLabelRgb), -16, false, kDtCenter | kDtVCenter | kDtWordBreak);
        }

        const double w = MoldWeightOfPlacement(context.molds, p);
        // Sums for the weighted mean of the mold centres: 10 kg at x 0 and 30 kg at x 100 mm give
        // 3000 / 40 = 75 mm.
        totalWeight += w;
        sumX += w * (LengthToMillimetres(p.x));
        sumY += w * (LengthToMillimetres(p.y));
    }

    // Weights beyond what any box takes sum to infinity; a marker from that would be pinned far
    // off the canvas and stretch the picture's bounds.
    const double markerX = cx + sumX / totalWeight * scale;
    const double markerY = kDiscCentreY - sumY / totalWeight * scale;
    // With no placements, or none that weighs anything, the divisions above give NaN rather than a
    // position, and the weight test leaves the marker out.
    if (totalWeight > 0.0 && std::isfinite(markerX) && std::isfinite(markerY))
        DrawCentreOfGravityMarker(c, Rnd(markerX), Rnd(markerY));

    // Share of the spider's area in percent: 150000 of 600000 mm² gives 25. An area of zero or
    // less gives 0 instead of a division by zero.
    const double fill = context.spiderAreaMm2 > 0.0 ? areaMm2 / context.spiderAreaMm2 * 100.0 : 0.0;
    const QString summary = QStringLiteral("Loaded ") + QString::number(placements.size())
                            + QStringLiteral(" | Fill ") + FixedText(fill, 1) + QStringLiteral("%")
                            + QStringLiteral(" | Weight ") + FixedText(weightKg, 0) + QStringLiteral(" kg");
    DrawTextBox(c, {left, 860, right, 888}, summary, EmfColourFromRgb(kOkRgb), -20, true,
                kDtCenter | kDtVCenter | kDtSingleLine);
}

bool ShowsSingleSpider(const ArmModel* arm, const LayoutResult& result)
{
    // A straight arm, or no arm at all, still gets both panes even when the lower one is empty;
    // just an offset arm with nothing on its lower side is drawn as one spider.
    return arm != nullptr && IsOffsetArm(*arm) && LowerPlacements(result).empty();
}

SpiderPaneContext MakeSpiderPaneContext(platform::EmfCanvas* canvas, const LayoutPicture2DInput& input)
{
    SpiderPaneContext context;
    context.canvas = canvas;
    // Without a result the context carries the canvas and otherwise its defaults.
    if (input.result == nullptr) {
        return context;
    }
    const LayoutResult& result = *input.result;
    // At least 1 mm, so that a result with no radius does not divide by zero in the scale.
    const double spiderRadiusMm = std::max(LengthToMillimetres(result.spiderRadius), 1.0);
    context.scale = kDiscRadius / spiderRadiusMm;
    if (input.arm != nullptr) {
        context.effectiveArm = CopyArmWithResultRiser(result, *input.arm);
    }
    // A negative dead height counts as none.
    context.centreDeadHeightMm = LengthToMillimetres(std::max<Length>(result.centerDeadHeight, 0));
    context.molds = input.molds;
    context.armPresent = input.arm != nullptr;
    // The envelope is raised to the spider's radius when it is missing or smaller: 0 with a 500 mm
    // spider gives 500, so molds are not measured against an envelope narrower than the spider
    // itself.
    context.envelopeRadiusMm = std::max({LengthToMillimetres(result.envelopeRadius), 1.0, spiderRadiusMm});
    context.masterMolds = input.masterMolds;
    context.palette = input.palette;
    context.spiderAreaMm2 = result.spiderArea;
    context.unit = input.unit;
    return context;
}

QByteArray RenderLayout2DEmf(const LayoutPicture2DInput& input)
{
    if (input.result == nullptr) {
        return {};
    }
    const LayoutResult& result = *input.result;
    // The context below borrows this canvas by raw pointer, so the canvas has to outlive every
    // pane drawn with it.
    const std::unique_ptr<EmfCanvas> canvas = CreateEmfCanvas();
    const SpiderPaneContext context = MakeSpiderPaneContext(canvas.get(), input);

    // One spider is drawn alone in the middle, under the heading its pane has in the window.
    const bool single = ShowsSingleSpider(input.arm, result);
    // A single pane is centred on the picture's width; as one of two, the upper pane starts at the
    // left margin.
    DrawSpiderPane2D(context, single ? (kLayoutPictureWidth - kPaneWidth) / 2.0 : 42.0,
                     QStringLiteral("Upper 2D"), UpperOrSinglePlacements(result), SpiderSide::Upper,
                     result.upperUsedArea, result.upperWeightKg);
    if (!single) {
        DrawSpiderPane2D(context, 42.0 + kPaneWidth + 30.0, QStringLiteral("Lower 2D"),
                         LowerPlacements(result), SpiderSide::Lower, result.lowerUsedArea,
                         result.lowerWeightKg);
    }

    if (!input.statusNote.isEmpty()) {
        DrawTextBox(canvas.get(), {24, 18, 1476, 40}, input.statusNote, EmfColourFromRgb(kNoteRgb), -18,
                    false, kDtVCenter | kDtSingleLine);
    }

    // The status follows the result's own figures, not the molds outlined as flagged in the panes.
    // Feasible with 2 molds counted outside gives Geometry Warnings; not feasible gives Partial,
    // whatever that count is.
    const bool ok = result.outsideEnvelopeCount <= 0 && result.feasible;
    QString status;
    // Partial keeps this alert colour; the other two outcomes replace it.
    std::int32_t statusRgb = kAlertRgb;
    if (ok) {
        status = QStringLiteral("Geometry OK");
        statusRgb = kOkRgb;
    } else if (result.feasible) {
        status = QStringLiteral("Geometry Warnings");
        statusRgb = kWarningRgb;
    } else {
        status = QStringLiteral("Partial");
    }
    const QString armName = input.arm != nullptr ? ArmDisplayName(*input.arm) : QString();
    // With a single spider the lower count is left out, as there is no lower pane to match it.
    const QString sides = single ? QStringLiteral(" | Upper ") + QString::number(result.upperPlacedCount)
                                 : QStringLiteral(" | Upper ") + QString::number(result.upperPlacedCount)
                                       + QStringLiteral(" Lower ") + QString::number(result.lowerPlacedCount);
    const QString footer = (single ? QStringLiteral("Upper | ") : QStringLiteral("Upper/Lower | ")) + status
                           + QStringLiteral(" | Arm ") + armName + QStringLiteral(" | Loaded ")
                           + QString::number(result.placedCount) + QStringLiteral(" / Requested ")
                           + QString::number(result.requestedCount) + sides + QStringLiteral(" | 3D CG ")
                           + FormatLengthWithUnit(result.centerOfGravity3dOffset, input.unit)
                           + QStringLiteral(" | Warnings ") + QString::number(result.outsideEnvelopeCount);
    DrawTextBox(canvas.get(), {20, 940, 1480, 970}, footer,
                EmfColourFromRgb(static_cast<std::uint32_t>(statusRgb)), -22, true,
                kDtVCenter | kDtSingleLine);
    // Closing ends the recording and yields the picture's bytes, so all drawing has to come before
    // it.
    return canvas->Close();
}

bool RenderLayout2DEmfFile(const QString& path, const LayoutPicture2DInput& input, QString* error)
{
    const QByteArray bytes = RenderLayout2DEmf(input);
    // RenderLayout2DEmf gives no bytes when there is no result. That is reported here and the path
    // is left untouched, so an existing file is not replaced by an empty one.
    if (bytes.isEmpty()) {
        if (error != nullptr)
            *error = QStringLiteral("no layout to draw");
        return false;
    }
    return platform::SaveEmfFile(path, bytes, error);
}
