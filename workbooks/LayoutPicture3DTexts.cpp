/*
 * Builds the texts of the 3D layout picture and draws them into the canvas around and over the
 * projected scene. MakeMoldLabel3D turns a placed mold into a label at its projected top, and
 * DrawLayout3DTexts later takes those labels in two lists, upper and lower. Drawing runs in two
 * passes: the centre of gravity label, stub note, title and footnote are first laid out and their
 * ink reserved, then the mold labels are spaced around them and everything is drawn. Measuring and
 * drawing must use the same box, font height, weight and format, or the reserved areas no longer
 * match the ink.
 */
#include "workbooks/LayoutPicture3D.h"

#include "model/LabelSpacing.h"
#include "model/Length.h"
#include "model/StableSort.h"
#include "workbooks/LayoutPicture2D.h"
#include "workbooks/MetafileText.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <limits>

namespace {

using platform::EmfColourFromRgb;

constexpr std::uint32_t kLabelRgb = 0x000000;
constexpr std::uint32_t kCentreLabelRgb = 0x991B1B;
constexpr std::uint32_t kNoteRgb = 0x696969;
// The title's colour follows its status: green for Ok, amber for Warnings, red for Partial.
constexpr std::uint32_t kOkRgb = 0x008000;
constexpr std::uint32_t kWarningRgb = 0xB45309;
constexpr std::uint32_t kAlertRgb = 0xDC143C;

constexpr std::uint32_t kCentred = kDtCenter | kDtVCenter | kDtSingleLine;
constexpr std::uint32_t kLeft = kDtVCenter | kDtSingleLine;

// The two note rows share the edge at y 28, so moving or enlarging one means moving the other.
constexpr platform::EmfRect kStubNoteRect{12, 8, 1488, 28};
constexpr platform::EmfRect kFootnoteRect{12, 28, 1488, 48};

// The title strip below the fitted scene (which ends at y 926): one line, or two.
constexpr platform::EmfRect kTitleRect{12, 950, 1488, 972};
// The two rows meet at y 952 and have the same left and right edges as kTitleRect, so
// FitLayout3DTitle can test one-line and two-line titles against a single width.
constexpr platform::EmfRect kTitleUpperRect{12, 930, 1488, 952};
constexpr platform::EmfRect kTitleLowerRect{12, 952, 1488, 974};
constexpr std::int32_t kTitlePixels = 20;
constexpr std::int32_t kTitleFloorPixels = 14;  // smaller bold text is hard to read in print
const QString kTitleSeparator = QStringLiteral(" | ");

// Width of the text on one line in the title's bold face. The format is single-line, so the first
// laid-out line holds the whole text; a text with no lines counts as 0.
std::int32_t TitleWidth(const QString& text, std::int32_t pixels)
{
    const MetafileTextLayout layout = LayoutMetafileText(text, kTitleRect, -pixels, true, kLeft);
    return layout.lines.empty() ? 0 : layout.lines.front().width;
}

// Picks both the title's status word and its colour, in two separate switches; a new value needs a
// case in each.
enum class Status { Ok, Warnings, Partial };

// Where a text box's lines put ink: each line's cell, cut to the box as the lines are clipped.
QRectF TextInkArea(const platform::EmfRect& box, const QString& text, std::int32_t fontHeight, bool bold,
                   std::uint32_t format)
{
    const MetafileTextLayout layout = LayoutMetafileText(text, box, fontHeight, bold, format);
    const QRectF clip(QPointF(box.left, box.top), QPointF(box.right, box.bottom));
    // A null rectangle adds nothing to a union, so the area starts at the first line's cell, and a
    // text without lines returns a null area.
    QRectF ink;
    for (const MetafileTextLine& line : layout.lines)
        ink |= QRectF(line.origin.x, line.origin.y, line.width, layout.lineHeight).intersected(clip);
    return ink;
}

// A label's box as drawn: widened about its centre to a text wider than the box, and moved in
// whole where it would pass the picture's edge, as the screen keeps its tags in view (the line
// is clipped to its box, so a name was cut off on both sides, or at the edge).
platform::EmfRect KeepLabelInPicture(const platform::EmfRect& box, const QString& text,
                                     std::int32_t fontHeight)
{
    std::int32_t textWidth = 0;
    const MetafileTextLayout layout = LayoutMetafileText(text, box, fontHeight, false, kCentred);
    if (!layout.lines.empty())
        textWidth = layout.lines.front().width;
    // A box far off the picture sits near the ends of the integer range: work in 64 bits.
    const std::int64_t boxWidth = std::int64_t{box.right} - box.left;
    // Capping the width at the picture's width keeps the upper bound of the clamp for `left` at
    // zero or more, as std::clamp needs. The height is capped for the same reason.
    const std::int64_t width =
        std::clamp<std::int64_t>(std::max<std::int64_t>(boxWidth, textWidth), 0, kLayoutPictureWidth);
    const std::int64_t height =
        std::clamp<std::int64_t>(std::int64_t{box.bottom} - box.top, 0, kLayoutPictureHeight);
    // Half of the added width goes to each side before the box is pushed in. A box from -34 to 54
    // with a text 120 wide becomes 120 wide, would start at -34 - 16 = -50, and is moved to 0 to
    // 120.
    const std::int64_t left =
        std::clamp<std::int64_t>(box.left - (width - boxWidth) / 2, 0, kLayoutPictureWidth - width);
    const std::int64_t top = std::clamp<std::int64_t>(box.top, 0, kLayoutPictureHeight - height);
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
            static_cast<std::int32_t>(left + width), static_cast<std::int32_t>(top + height)};
}

// An infeasible result is Partial whatever its outside count; the count only separates Ok from
// Warnings among feasible results.
Status StatusOf(const LayoutResult& r)
{
    if (r.feasible && r.outsideEnvelopeCount <= 0)
        return Status::Ok;
    if (r.feasible)
        return Status::Warnings;
    return Status::Partial;
}

}  // namespace

std::optional<MoldLabel3D> MakeMoldLabel3D(const SceneMoldEntry& entry, std::span<const MoldRecord> molds,
                                           const View3dEmf& view)
{
    if (entry.placement == nullptr) {
        return std::nullopt;
    }
    const PlacedMold& p = *entry.placement;
    // The negative test must come first: cast to size_t, -1 would become a huge index.
    if (p.moldIndex < 0 || static_cast<std::size_t>(p.moldIndex) >= molds.size()) {
        return std::nullopt;
    }
    MoldLabel3D label;
    label.text = molds[static_cast<std::size_t>(p.moldIndex)].name;
    // Only one mark is added, and outside wins: a mold that is both outside and in the dead zone
    // shows " !".
    if (entry.outside) {
        label.text += QStringLiteral(" !");
    } else if (entry.deadZone) {
        label.text += QStringLiteral(" *");
    }
    const double x = LengthToMillimetres(p.x);
    // Y is negated before projection, as DrawLayout3DTexts does for the centre of gravity, so
    // labels and marker share one orientation.
    const double y = -(LengthToMillimetres(p.y));
    const platform::EmfPoint anchor = ProjectPixel3D(view, x, y, entry.zHigh);
    label.x = anchor.x;
    label.y = anchor.y;
    // Larger depths count as nearer in DrawLayout3DTexts, so the added 1.0 puts the label just in
    // front of its anchor point.
    label.depth = ViewDepth3D(view, x, y, entry.zHigh) + 1.0;
    return label;
}

// A box of 112 by 18 pixels beside the marker, normally right of it and above, flipped to the left
// near the right edge and below near the top. A point at (100, 100) gives 110 to 222 by 82 to 100;
// one at (1400, 20) gives 1288 to 1400 by 30 to 48.
platform::EmfRect CentreOfGravityLabelRect3D(double px, double py)
{
    const std::int32_t x = PixelRound(px), y = PixelRound(py);
    const std::int32_t dx = px < 1370.0 ? 10 : -112;
    const std::int32_t dy = py > 26.0 ? -18 : 10;
    return {x + dx, y + dy, x + dx + 112, y + dy + 18};
}

// The " | " between the parts is also where FitLayout3DTitle may break the line, so figures that
// belong together are joined with commas or blanks instead. A null result is read as a default
// LayoutResult.
QString Layout3DTitleText(const Layout3DTextInput& input)
{
    static const LayoutResult empty;
    const LayoutResult& r = input.result != nullptr ? *input.result : empty;
    const LengthUnit unit = input.unit;
    auto L = [unit](Length v) { return FormatLengthWithUnitText(v, unit); };

    QString status;
    switch (StatusOf(r)) {
    case Status::Ok: status = QStringLiteral("Geometry OK"); break;
    case Status::Warnings: status = QStringLiteral("Geometry Warnings"); break;
    case Status::Partial: status = QStringLiteral("Partial"); break;
    }
    const ArmModel* arm = input.arm;
    QString text = QStringLiteral("3D | ") + status + QStringLiteral(" | Arm ")
                   + (arm != nullptr ? ArmDisplayName(*arm) : QString()) + QStringLiteral(" | Visible ")
                   + QString::number(input.shownCount) + QStringLiteral(" / ")
                   + QString::number(r.placedCount) + QStringLiteral(" | Upper ")
                   + QString::number(r.upperPlacedCount);
    // Joined by a blank, so a two-line title keeps the upper and lower counts on the same line.
    if (!ShowsSingleSpider(arm, r))
        text += QStringLiteral(" Lower ") + QString::number(r.lowerPlacedCount);
    text += QStringLiteral(" | Rotation Envelope Dia ")
            + L(arm != nullptr ? ArmOuterDiameter(*arm)
                               : RoundMillimetres(2.0 * input.envelopeRadiusMm, OutOfRange::Clamp));
    // An arm without a positive spider diameter falls back to the scene's radius, doubled: 400 mm
    // gives 800 mm.
    text += QStringLiteral(", Spider Dia ")
            + L(arm != nullptr && arm->spiderDiameter > 0
                    ? arm->spiderDiameter
                    : RoundMillimetres(2.0 * input.spiderRadiusMm, OutOfRange::Clamp));
    if (arm != nullptr && IsOffsetArm(*arm)) {
        text += QStringLiteral(", Offset Arm Y ") + L(arm->offsetSpiderYOffset)
                + QStringLiteral(", Offset Arm Horizontal ") + L(arm->offsetHorzDiameter);
    } else {
        text += QStringLiteral(", Dead Height ")
                + L(arm != nullptr && arm->straightCenterDeadHeight > 0
                        ? arm->straightCenterDeadHeight
                        : RoundMillimetres(input.deadHeightMm, OutOfRange::Clamp));
    }
    text += QStringLiteral(" | 3D CG ") + FormatLengthWithUnit(r.centerOfGravity3dOffset, unit)
            + QStringLiteral(" | Warnings ") + QString::number(r.outsideEnvelopeCount);
    return text;
}

// Prefers one line at the largest size that fits, from 20 pixels down to 14, and only then two
// lines, again from 20 down. The returned font height is negative, as the text layout takes it.
Layout3DTitleFit FitLayout3DTitle(const QString& title)
{
    const std::int32_t boxWidth = kTitleRect.right - kTitleRect.left;
    for (std::int32_t pixels = kTitlePixels; pixels >= kTitleFloorPixels; --pixels) {
        if (TitleWidth(title, pixels) <= boxWidth)
            return {-pixels, {{kTitleRect, title}}};
    }

    // Two lines: for each font size, the split at a separator whose longer line is shortest.
    std::vector<qsizetype> cuts;
    // Collects the start of each separator: "3D | Geometry OK | Arm A" gives 2 and 16. A match at
    // 0 ends the search just as -1 does, since the upper line would be empty.
    for (qsizetype at = title.indexOf(kTitleSeparator); at > 0; at = title.indexOf(kTitleSeparator, at + 1))
        cuts.push_back(at);
    // With nowhere to break, the title stays on one line at the smallest size, even if it is wider
    // than the box.
    if (cuts.empty())
        return {-kTitleFloorPixels, {{kTitleRect, title}}};
    auto split = [&](qsizetype cut) {
        return std::pair{title.left(cut), title.mid(cut + kTitleSeparator.size())};
    };
    Layout3DTitleFit best;
    for (std::int32_t pixels = kTitlePixels; pixels >= kTitleFloorPixels; --pixels) {
        // Reset for each size, so the first cut always replaces the split kept from the larger
        // size. On equal widths the earlier cut stays.
        std::int32_t bestLonger = std::numeric_limits<std::int32_t>::max();
        for (const qsizetype cut : cuts) {
            const auto [upper, lower] = split(cut);
            const std::int32_t longer = std::max(TitleWidth(upper, pixels), TitleWidth(lower, pixels));
            if (longer < bestLonger) {
                bestLonger = longer;
                best = {-pixels, {{kTitleUpperRect, upper}, {kTitleLowerRect, lower}}};
            }
        }
        // The first size that fits is the largest one. If none fits, `best` holds the most even
        // split at 14 pixels.
        if (bestLonger <= boxWidth)
            break;
    }
    return best;
}

void DrawLayout3DTexts(platform::EmfCanvas* canvas, const Layout3DTextInput& input, const View3dEmf& view,
                       std::span<const MoldLabel3D> upperLabels, std::span<const MoldLabel3D> lowerLabels)
{
    if (canvas == nullptr || input.result == nullptr) {
        return;
    }
    const LayoutResult& r = *input.result;

    // The picture's other texts first: the mold labels keep off them.
    struct TextBox {
        platform::EmfRect rect;
        QString text;
    };
    std::optional<TextBox> centreLabel;
    std::optional<PixelPoint> centre;
    const double gx = r.centerOfGravityX, gy = r.centerOfGravityY, gz = r.axialOffset;
    // Without placed molds, or with a coordinate that is not finite, neither marker nor label is
    // made; the test must precede the projection and the rounding.
    if (r.placedCount > 0 && std::isfinite(gx) && std::isfinite(gy) && std::isfinite(gz)) {
        centre = ProjectPoint3D(view, gx, -gy, gz);
        const LengthUnit unit = input.unit;
        // The text shows y with the same flipped sign as the projected point: a gy of 30 mm is
        // written as minus 30 mm.
        const QString text =
            QChar(u'(') + FormatLengthText(RoundMillimetres(gx, OutOfRange::Clamp), unit, 5, true)
            + QStringLiteral(", ") + FormatLengthText(RoundMillimetres(-gy, OutOfRange::Clamp), unit, 5, true)
            + QStringLiteral(", ") + FormatLengthText(RoundMillimetres(gz, OutOfRange::Clamp), unit, 5, true)
            + QStringLiteral(") ") + LengthUnitSymbol(input.unit);
        centreLabel =
            TextBox{KeepLabelInPicture(CentreOfGravityLabelRect3D(centre->x, centre->y), text, -14), text};
    }
    QString footnote;
    // One footnote at most: the marker legend goes before the empty lower arm note, which is only
    // for layouts that show both spiders.
    if (r.outsideEnvelopeCount > 0) {
        footnote = QStringLiteral(
            "Red corner markers show molds outside the rotation envelope or inside the center dead height.");
    } else if (r.lowerPlacedCount <= 0 && r.upperPlacedCount > 0 && !ShowsSingleSpider(input.arm, r)) {
        footnote = QStringLiteral(
            "All loaded molds are currently assigned to the upper arm; the lower arm is empty.");
    }
    const Layout3DTitleFit title = FitLayout3DTitle(Layout3DTitleText(input));

    std::vector<QRectF> reserved;
    if (centreLabel)
        reserved.push_back(TextInkArea(centreLabel->rect, centreLabel->text, -14, false, kCentred));
    if (!input.stubNote.isEmpty())
        reserved.push_back(TextInkArea(kStubNoteRect, input.stubNote, -18, false, kLeft));
    for (const TitleLine3D& line : title.lines)
        reserved.push_back(TextInkArea(line.rect, line.text, title.fontHeight, true, kLeft));
    if (!footnote.isEmpty())
        reserved.push_back(TextInkArea(kFootnoteRect, footnote, -18, false, kLeft));

    // Mold labels, nearest first, each where it prints over no other text; drawn farthest first.
    std::vector<const MoldLabel3D*> labels;
    labels.reserve(upperLabels.size() + lowerLabels.size());
    for (const MoldLabel3D& l : upperLabels)
        labels.push_back(&l);
    for (const MoldLabel3D& l : lowerLabels)
        labels.push_back(&l);
    // Ascending depth puts the farthest label first. The sort is stable, so at equal depth the
    // upper labels stay before the lower ones and the later label counts as nearer.
    StableMergeSort(labels.begin(), labels.end(),
                    [](const MoldLabel3D* a, const MoldLabel3D* b) { return a->depth < b->depth; });
    std::vector<platform::EmfRect> boxes;
    std::vector<QRectF> areas;
    for (const MoldLabel3D* l : labels) {
        // An 88 by 20 box centred on the anchor. `boxes`, `areas` and `printed` share the index of
        // `labels`, so none of them may be reordered alone.
        boxes.push_back(KeepLabelInPicture({l->x - 44, l->y - 10, l->x + 44, l->y + 10}, l->text, -18));
        areas.push_back(TextInkArea(boxes.back(), l->text, -18, false, kCentred));
    }
    std::vector<std::size_t> nearestFirst(labels.size());
    // Reverses the drawing order for the choice of labels: three labels are tried as 2, 1, 0.
    for (std::size_t i = 0; i < nearestFirst.size(); ++i)
        nearestFirst[i] = nearestFirst.size() - 1 - i;
    const std::vector<bool> printed = SpaceSingleLabels(areas, nearestFirst, 2.0, reserved);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (printed[i])
            DrawTextBox(canvas, boxes[i], labels[i]->text, EmfColourFromRgb(kLabelRgb), -18, false, kCentred);
    }

    // `centre` is set whenever `centreLabel` is, so this test covers both. Coming after the mold
    // labels, the marker lies over any it meets.
    if (centreLabel) {
        DrawCentreOfGravityMarker(canvas, PixelRound(centre->x), PixelRound(centre->y));
        DrawTextBox(canvas, centreLabel->rect, centreLabel->text, EmfColourFromRgb(kCentreLabelRgb), -14,
                    false, kCentred);
    }

    if (!input.stubNote.isEmpty()) {
        DrawTextBox(canvas, kStubNoteRect, input.stubNote, EmfColourFromRgb(kNoteRgb), -18, false, kLeft);
    }

    std::uint32_t titleRgb = kAlertRgb;
    switch (StatusOf(r)) {
    case Status::Ok: titleRgb = kOkRgb; break;
    case Status::Warnings: titleRgb = kWarningRgb; break;
    case Status::Partial: titleRgb = kAlertRgb; break;
    }
    // Uses the height chosen by the fit, in bold, just as the lines were measured and reserved.
    for (const TitleLine3D& line : title.lines)
        DrawTextBox(canvas, line.rect, line.text, EmfColourFromRgb(titleRgb), title.fontHeight, true, kLeft);

    if (!footnote.isEmpty()) {
        DrawTextBox(canvas, kFootnoteRect, footnote, EmfColourFromRgb(kNoteRgb), -18, false, kLeft);
    }
}
