/*
 * Builds and paints the flat marks that lie over the projected 3D scene. The Make functions turn
 * model data into screen anchors, texts and depths, and the box functions work out where the tags
 * go. PaintSceneAnnotations then measures both tag boxes first, because the choice of readable
 * labels needs them as occupied areas. It draws the labels, the riser tag, the centre of mass and
 * the pane frame in that order, so later marks cover earlier ones. Model points are in millimetres
 * with y negated against the layout, and a larger depth means nearer to the viewer.
 */
#include "drawing/Scene3dAnnotations.h"

#include "model/ArmGeometry.h"
#include "model/LabelSpacing.h"
#include "model/StableSort.h"

#include "drawing/Canvas.h"
#include "drawing/DrawingTexts.h"

#include <algorithm>
#include <cmath>

namespace {

// Farther than this (mm) from the arm's centre a centre of mass is a broken figure, not a load.
constexpr double kMaxCentreOfMassMm = 1.0e7;

constexpr Argb kRiserColour = 0xFFE87600;
constexpr Argb kRiserDotFill = 0xFFFFF7ED;
constexpr Argb kRiserBoxFill = 0xEEFFFBEB;
constexpr Argb kRiserText = 0xFF92400E;
constexpr Argb kComMarker = 0xFFDC143C;
constexpr Argb kComBoxFill = 0xFFFCE7E7;
constexpr Argb kComBoxStroke = 0xFFEF4444;
constexpr Argb kComText = 0xFF991B1B;
constexpr Argb kActiveFrame = 0xFFF9A800;
constexpr double kHiddenLabelOpacity = 0.35;

void FillTextCentred(Canvas& canvas, const QRectF& box, const QString& text)
{
    canvas.FillText(box, text, TextAlign::Center, TextAlign::Center, TextWrap::None);
}

// The limit itself still passes; NaN and the infinities do not.
bool UsableCentreFigure(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kMaxCentreOfMassMm;
}

// Where a label's text lies, about: its width in the canvas's font, a line high.
QRectF LabelTextArea(const Canvas& canvas, const SceneLabel3d& label)
{
    // Measured in the font set on the canvas at the time of the call, so the caller sets the label
    // size first. A 60 px text anchored at (100, 50) takes up (70, 43), 60 by 14.
    const double w = canvas.TextWidth(label.text);
    return QRectF(label.anchor.x() - w / 2.0, label.anchor.y() - 7.0, w, 14.0);
}

// The labels that print over no other, in ascending depth. From above the labels of the lower
// spider's copies would print over the upper ones': the copies the viewer sees choose first.
// The riser tag's and the centre-of-mass tag's boxes are held first: no label prints over them.
std::vector<SceneLabel3d> ReadableLabels(const Canvas& canvas, const std::vector<SceneLabel3d>& labels,
                                         std::span<const QRectF> tags)
{
    // Indices are sorted instead of the labels, so that areas and the printed flags keep the
    // positions of the input list.
    std::vector<std::size_t> order(labels.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Priority order: seen labels first, then the greater depth. Equal labels keep their input
    // order, which decides who wins between them.
    StableMergeSort(order, [&](std::size_t a, std::size_t b) {
        if (labels[a].seen != labels[b].seen)
            return labels[a].seen;
        return labels[a].depth > labels[b].depth;
    });
    std::vector<QRectF> areas;
    areas.reserve(labels.size());
    for (const SceneLabel3d& label : labels)
        areas.push_back(LabelTextArea(canvas, label));
    const std::vector<bool> printed = SpaceSingleLabels(areas, order, 1.0, tags);
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < printed.size(); ++i)
        if (printed[i])
            kept.push_back(i);
    std::vector<SceneLabel3d> readable;
    readable.reserve(kept.size());
    for (const std::size_t i : kept)
        readable.push_back(labels[i]);
    // The choice ran nearest first; painting needs the reverse, so that nearer labels are drawn
    // last.
    StableMergeSort(readable, [](const SceneLabel3d& a, const SceneLabel3d& b) { return a.depth < b.depth; });
    return readable;
}

}  // namespace

double ModelX3d(Length layoutX)
{
    return LengthToMillimetres(layoutX);
}

// A layout y of 250000 micrometres becomes -250 mm. The centre of mass is negated the same way
// below, which keeps labels and marks in one frame.
double ModelY3d(Length layoutY)
{
    return -LengthToMillimetres(layoutY);
}

SceneLabel3d MakeMoldLabel3d(const SceneFrame3d& frame, const CopyState3d& copy,
                             std::span<const MoldRecord> molds)
{
    SceneLabel3d label;
    // The placement must be set; its default is null and it is read without a test.
    const PlacedMold& placement = *copy.placement;
    const Point3d point{ModelX3d(placement.x), ModelY3d(placement.y), copy.zHigh};
    // An index outside the list leaves the name empty, though a mark may still be appended to it.
    if (placement.moldIndex >= 0 && static_cast<std::size_t>(placement.moldIndex) < molds.size())
        label.text = molds[static_cast<std::size_t>(placement.moldIndex)].name;
    if (copy.outsideEnvelope)
        label.text += QStringLiteral(" !");
    else if (copy.inDeadZone)
        label.text += QStringLiteral(" *");
    label.anchor = ProjectPoint3d(frame, point);
    // The extra 1.0 ranks the label just in front of its own point. The seen flag keeps its
    // default of true here, so hiding is for the caller to record.
    label.depth = ViewDepth3d(frame, point) + 1.0;
    return label;
}

std::optional<Point3d> CentreOfMassPoint3d(const LayoutResult& result)
{
    // These figures are already millimetres, so they bypass the Length conversion that ModelX3d
    // and ModelY3d make.
    const Point3d point{result.centerOfGravityX, -result.centerOfGravityY, result.axialOffset};
    if (!UsableCentreFigure(point.x) || !UsableCentreFigure(point.y) || !UsableCentreFigure(point.z))
        return std::nullopt;
    return point;
}

std::optional<RiserTag3d> MakeRiserTag3d(const SceneFrame3d& frame, const ArmModel& armR,
                                         double centreDeadHeight, double spiderRadius,
                                         const LayoutResult& result, UiLanguage language, LengthUnit unit)
{
    // The tag stands on the spider plane under the load: only the planar centre matters.
    if (!UsableCentreFigure(result.centerOfGravityX) || !UsableCentreFigure(result.centerOfGravityY))
        return std::nullopt;
    // The riser runs from the spider plane zP up to zR, and the tag sits halfway: a 200 mm riser
    // puts it 100 mm above the plane.
    const double zP = SpiderBaseZ(SpiderSide::Upper, armR, centreDeadHeight);
    const double zR = zP + LengthToMillimetres(result.offsetArmRiserHeight);
    const double zM = (zP + zR) / 2.0;
    const double cx = result.centerOfGravityX;
    const double cy = -result.centerOfGravityY;
    // The sideways shift is 80 mm up to a radius of 1000 mm and grows beyond that, to 120 mm at
    // 1500. The view signs point it to the viewer's side on both axes.
    const double off = std::max(0.08 * spiderRadius, 80.0);
    const Point3d tagPoint{cx + (frame.viewXPositive ? off : -off), cy + (frame.viewYPositive ? off : -off),
                           zM};

    RiserTag3d tag;
    tag.depth = ViewDepth3d(frame, tagPoint) + 2.0;
    tag.base = ProjectPoint3d(frame, {cx, cy, zP});
    tag.top = ProjectPoint3d(frame, {cx, cy, zR});
    tag.anchor = ProjectPoint3d(frame, tagPoint);
    tag.text =
        UiText(DrawingText::RiserTag, language) + FormatDisplayLength(result.offsetArmRiserHeight, unit);
    return tag;
}

QRectF RiserTagBox(QPointF anchor, int textWidth, double viewWidth, double viewHeight)
{
    // A 60 px text gives 76 and is raised to 92, 100 px gives 116, and 200 px gives 216 and is cut
    // to 150.
    const double w = std::min(std::max(static_cast<double>(textWidth) + 16.0, 92.0), 150.0);
    // The 26 is the box height of 22 plus the 4 px margin. The outer max wins in a view too small
    // for both margins, so the top and left ones hold.
    const double top = std::max(std::min(anchor.y() - 11.0, viewHeight - 26.0), 4.0);
    const double left = std::max(std::min(anchor.x() - w / 2.0, viewWidth - w - 4.0), 4.0);
    return QRectF(left, top, w, 22.0);
}

QRectF CentreOfMassTagBox(QPointF marker, double viewWidth, double textWidth)
{
    // Three coordinates with decimals and signs outgrow the usual box.
    const double w = std::max(112.0, std::ceil(textWidth) + 12.0);
    // The 18 is the 10 px gap plus the 8 px margin. With a view of 400 and a width of 112, a
    // marker at 269 puts the box at 279 to 391, while one at 270 flips it to 158 to 270.
    const double x = marker.x() < viewWidth - w - 18.0 ? marker.x() + 10.0 : marker.x() - w;
    // A marker at 27 has its box from 9 to 27; one at 26 has it below, from 36 to 54.
    const double y = marker.y() > 26.0 ? marker.y() - 18.0 : marker.y() + 10.0;
    return QRectF(x, y, w, 18.0);
}

QString CentreOfMassText(const Point3d& turned, LengthUnit unit)
{
    auto number = [unit](double mm) {
        return FormatLengthText(RoundMillimetres(mm, OutOfRange::Clamp), unit, 5, true);
    };
    return QStringLiteral("(") + number(turned.x) + QStringLiteral(", ") + number(turned.y)
           + QStringLiteral(", ") + number(turned.z) + QStringLiteral(")");
}

void PaintSceneAnnotations(Canvas& canvas, const SceneFrame3d& frame, const std::vector<SceneLabel3d>& labels,
                           const std::optional<RiserTag3d>& riserTag, const SceneAnnotationInput& input,
                           double viewWidth, double viewHeight)
{
    // Filled exactly when riserTag is, which the dereferences in the riser block rely on.
    std::optional<QRectF> riserBox;
    if (riserTag)
        riserBox = RiserTagBox(riserTag->anchor, EstimateTextWidth(riserTag->text), viewWidth, viewHeight);
    // Without a result or any placed copy there is no centre to mark.
    const std::optional<Point3d> centre =
        input.result && input.result->placedCount > 0 ? CentreOfMassPoint3d(*input.result) : std::nullopt;
    QPointF marker;
    QString centreText;
    QRectF centreBox;
    if (centre) {
        marker = ProjectPoint3d(frame, *centre);
        // The marker is projected from the model point itself, while the printed figures are those
        // after SimulationRotate.
        centreText = CentreOfMassText(SimulationRotate(frame, *centre), input.unit);
        // Must precede TextWidth and match the size the tag is drawn with, or the box would not
        // fit its text.
        canvas.SetFontSize(9.5);
        centreBox = CentreOfMassTagBox(marker, viewWidth, canvas.TextWidth(centreText));
    }
    std::vector<QRectF> tags;
    if (riserBox)
        tags.push_back(*riserBox);
    if (centre) {
        tags.push_back(centreBox);
        // The marker's outer square reaches 6 px from the centre and its 2 px stroke one more,
        // hence 14 px.
        tags.push_back(QRectF(marker.x() - 7.0, marker.y() - 7.0, 14.0, 14.0));
    }

    canvas.SetOpacity(1.0);
    canvas.SetFill(0xFF000000);
    // Set before ReadableLabels runs, since that measures in the current font and the centre tag
    // may have left 9.5 behind.
    canvas.SetFontSize(11.0);
    for (const SceneLabel3d& label : ReadableLabels(canvas, labels, tags)) {
        canvas.SetOpacity(label.seen ? 1.0 : kHiddenLabelOpacity);
        FillTextCentred(canvas, QRectF(label.anchor.x() - 44.0, label.anchor.y() - 10.0, 88.0, 20.0),
                        label.text);
    }
    // The last label may have been a faint one; without this the tags and the frame would be faint
    // too.
    canvas.SetOpacity(1.0);

    if (riserTag) {
        canvas.SetStroke(kRiserColour);
        canvas.SetStrokeThickness(2.0);
        canvas.DrawLine(riserTag->base, riserTag->top);
        canvas.SetFill(kRiserDotFill);
        // Drawn after the line, so the dots cover its ends.
        for (const QPointF end : {riserTag->base, riserTag->top})
            canvas.FillEllipse(QRectF(end.x() - 3.0, end.y() - 3.0, 6.0, 6.0));
        canvas.SetFill(kRiserBoxFill);
        canvas.SetStrokeThickness(1.0);
        canvas.FillRoundRect(*riserBox, 5.0);
        canvas.DrawRoundRect(*riserBox, 5.0);
        canvas.SetFill(kRiserText);
        canvas.SetFontSize(9.5);
        FillTextCentred(canvas, *riserBox, riserTag->text);
    }

    if (centre) {
        canvas.SetStroke(kComMarker);
        canvas.SetStrokeThickness(2.0);
        canvas.DrawRect(QRectF(marker.x() - 6.0, marker.y() - 6.0, 12.0, 12.0));
        canvas.DrawRect(QRectF(marker.x() - 3.0, marker.y() - 3.0, 6.0, 6.0));
        canvas.SetFontSize(9.5);
        canvas.SetFill(kComBoxFill);
        canvas.SetStroke(kComBoxStroke);
        canvas.SetStrokeThickness(1.0);
        canvas.FillRoundRect(centreBox, 4.0);
        canvas.DrawRoundRect(centreBox, 4.0);
        canvas.SetFill(kComText);
        FillTextCentred(canvas, centreBox, centreText);
    }

    // Inset by half the 3 px stroke, so the frame's outer edge falls on the view's edge.
    if (input.active) {
        canvas.SetStroke(kActiveFrame);
        canvas.SetStrokeThickness(3.0);
        canvas.DrawRect(QRectF(1.5, 1.5, viewWidth - 3.0, viewHeight - 3.0));
    }
}
