/*
 * Paints the preview of one selected arm or mold record: the body, its dimension lines, their
 * labels, a title and a caption. Both subjects take the same path: the drawing is built at a
 * fitted view and labels are tried at their lines; if they do not sit well, they go into bands on
 * two opposite sides and the drawing is rescaled to the room left; if that shrinks it too far,
 * short values go wherever they are free. The plan is complete before the body is painted. The
 * tooltip repeats it for the same pane size to learn what the picture shortened or left out. An
 * arm is painted by the 3D scene code from a result without copies, a mold from its projected
 * corners.
 */
#include "drawing/MasterdataPreview.h"

#include "drawing/Canvas.h"
#include "drawing/DrawingTexts.h"
#include "drawing/LayoutScene3d.h"
#include "drawing/Scene3dLayers.h"
#include "drawing/Scene3dMolds.h"
#include "model/ArmGeometry.h"
#include "model/LayoutResult.h"

#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

constexpr Argb kBackground = 0xFFFFFFFF;
constexpr Argb kTitleColour = 0xFF696969;
constexpr Argb kCaptionColour = 0xFF000000;
constexpr Argb kBoxOutline = 0xFF2F6F55;
constexpr Argb kTopFace = 0xFFD9F7E5;
constexpr Argb kBottomFace = 0xFF6E9C84;
// These equal the defaults of Scene3dOptions, so a mold whose angles are not finite is seen from
// the same direction as an arm with unusable angles.
constexpr float kDefaultAngleH = 45.0f;
constexpr float kDefaultAngleV = 25.0f;

// NaN and both infinities give the fallback. A finite value passes unchanged, however large it is.
float FiniteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// The smallest font a text of the preview takes to stay inside its place.
constexpr double kSmallestText = 7.0;

// The text is centred at y = 21, the middle of 8 and 34, and keeps 16 px free on either side. The
// areas kept clear of labels use the same 21, and the tooltip's test for a cut text uses the same
// 32 px, so these numbers have to change together.
void DrawTitle(Canvas& canvas, QSize size, const QString& text)
{
    canvas.SetFill(kTitleColour);
    canvas.SetFontSize(12);
    canvas.SetOpacity(1);
    canvas.FillTextWithin(QRectF(QPointF(16, 8), QPointF(size.width() - 16, 34)), text, TextAlign::Center,
                          TextAlign::Center, kSmallestText);
}

// The middle of this strip lies 28 px above the pane's bottom, the height at which the label
// placement keeps the caption clear. ApartArea ends 2 px above the strip's top.
void DrawCaption(Canvas& canvas, QSize size, const QString& text)
{
    canvas.SetFill(kCaptionColour);
    canvas.SetFontSize(11);
    canvas.SetOpacity(1);
    canvas.FillTextWithin(
        QRectF(QPointF(16, size.height() - 42), QPointF(size.width() - 16, size.height() - 14)), text,
        TextAlign::Center, TextAlign::Center, kSmallestText);
}

QPointF Project(const SceneFrame3d& frame, double x, double y, double z)
{
    return ProjectPoint3d(frame, Point3d{x, y, z});
}

// A dimension between two model points.
DimensionLine ModelDimension(const SceneFrame3d& frame, Point3d a, Point3d b, QString text, Argb colour,
                             QPointF offset)
{
    // The end points are projected here, but the offset stays in screen pixels: a label keeps its
    // distance from the line at every zoom.
    return DimensionLine{ProjectPoint3d(frame, a), ProjectPoint3d(frame, b), std::move(text), colour, offset};
}

// Nothing is put between the two parts, so the caption text has to bring its own colon and space.
QString Labelled(const MasterdataPreviewOptions& options, DrawingText caption, Length value)
{
    return UiText(caption, options.language) + FormatDisplayLength(value, options.unit);
}

// Sides in millimetres, above zero by default and after BoxOf, so a record with empty fields still
// gives a box that can be projected and fitted.
struct MoldBox {
    double L = 0.001;
    double B = 0.001;
    double T = 0.001;
};

// A round mold's box holds its cylinder: the diameter both ways.
MoldBox BoxOf(const MoldRecord& mold)
{
    const double L = std::max(LengthToMillimetres(mold.length), 0.001);
    const double B = std::max(LengthToMillimetres(mold.width), 0.001);
    const double T = std::max(LengthToMillimetres(mold.height), 0.001);
    // Both sides take the larger value, so a round record of 600 by 580 gets a 600 by 600 box and
    // the cylinder's radius can be read from L alone.
    if (mold.round)
        return MoldBox{std::max(L, B), std::max(L, B), T};
    return MoldBox{L, B, T};
}

void FillAndOutline(Canvas& canvas, std::span<const QPointF> points, Argb fill, double outline)
{
    // The outline comes after the fill, otherwise the fill would cover the inner part of the line.
    canvas.SetFill(fill);
    canvas.FillPolygon(points);
    canvas.SetStroke(kBoxOutline);
    canvas.SetStrokeThickness(outline);
    canvas.DrawPolygon(points);
}

// Where a centred line of text lies, about: its estimated width, 14 px high round y.
QRectF CentredTextArea(QSize size, double y, const QString& text)
{
    // An estimated width of 100 px in a pane 400 px wide gives x from 150 to 250; with y = 21 the
    // area runs from 14 to 28.
    const double w = EstimateTextWidth(text);
    return QRectF(QPointF(size.width() / 2.0 - w / 2, y - 7), QPointF(size.width() / 2.0 + w / 2, y + 7));
}

// The labels leave the title and the caption readable.
std::vector<QRectF> PreviewLabelBoxes(QSize size, std::span<const DimensionLine> lines, const QString& title,
                                      const QString& caption)
{
    // The heights 21 and height - 28 are the middles of the strips that DrawTitle and DrawCaption
    // write into. If one of those moves, these have to follow.
    const QRectF texts[] = {CentredTextArea(size, 21, title),
                            CentredTextArea(size, size.height() - 28, caption)};
    return PlaceDimensionLabels(lines, size, texts);
}

QString ArmPreviewCaption(const ArmModel& arm, const MasterdataPreviewOptions& options)
{
    return UiText(IsOffsetArm(arm) ? DrawingText::OffsetArmCaption : DrawingText::StraightArmCaption,
                  options.language);
}

void DrawLabelIn(Canvas& canvas, const DimensionLine& line, const QRectF& box, double fontPixels,
                 double corner);

// Every line is drawn before the labels, so no line runs over a label drawn before it.
void DrawPlacedLabels(Canvas& canvas, std::span<const DimensionLine> lines, std::span<const QString> texts,
                      std::span<const QRectF> boxes, std::span<const QLineF> leaders, double fontPixels,
                      bool compact);

// A round mold as the 3D view draws it: 24 sides and the cap towards the viewer, in the top
// face's colour; it has no orientation to mark.
void DrawCylinderBody(Canvas& canvas, const MoldPreviewGeometry& g, const MoldBox& box)
{
    std::vector<FaceGroup3d> groups;
    // The cylinder stands on z = 0 at the origin like the box. L / 2 is its radius because BoxOf
    // gave both sides the diameter.
    BuildCylinderMoldFaces(g.frame, Cylinder3d{0.0, 0.0, box.L / 2, 0.0, box.T},
                           SolidColours{kTopFace, kBoxOutline}, groups);
    // Taking front() relies on the call above having appended a group for this cylinder.
    PaintFaceList(canvas, groups.front().faces);
}

// Only the faces turned towards the viewer are painted: a box is convex, so they never cover
// each other, and a far face can never be painted over a near one, at any angle.
void DrawBoxBody(Canvas& canvas, const MoldPreviewGeometry& g, const MoldBox& box)
{
    // Corners 0 to 3 go round the floor from (-L/2, -B/2), and corner k + 4 stands above corner k.
    // Each side face lists its floor edge and then its top edge backwards, as in 0, 1, 5, 4; the
    // order 0, 1, 4, 5 would give a polygon that crosses itself.
    const QPointF* c = g.corners;
    const struct {
        QPointF corners[4];
        Argb fill;
        double width;
        Point3d normal;
    } faces[] = {
        {{c[0], c[1], c[5], c[4]}, 0xFFFDFEFD, 1.2, {0, -1, 0}},  // y = -B/2
        {{c[1], c[2], c[6], c[5]}, 0xFFE7EDF1, 1.2, {1, 0, 0}},  // x = L/2
        {{c[3], c[0], c[4], c[7]}, 0xFF9AD5B4, 1.0, {-1, 0, 0}},  // x = -L/2
        {{c[2], c[3], c[7], c[6]}, 0xFF82B499, 1.0, {0, 1, 0}},  // y = B/2
        {{c[0], c[1], c[2], c[3]}, kBottomFace, 1.0, {0, 0, -1}},  // z = 0, seen from below
        {{c[4], c[5], c[6], c[7]}, kTopFace, 1.5, {0, 0, 1}},  // z = T
    };
    const SceneFrame3d& f = g.frame;
    canvas.SetOpacity(1);
    for (const auto& face : faces) {
        if (!FacesAway3d(f, face.fill, face.normal.x, face.normal.y, face.normal.z))
            FillAndOutline(canvas, face.corners, face.fill, face.width);
    }

    // Markers on the two sides that face the viewer, standing a little off the box: nothing of
    // the box lies between them and the viewer.
    const double e = std::max(0.012 * std::min(box.L, box.B), 4.0);
    // The frame tells which side of each axis is turned to the viewer, and the marker goes to that
    // side. The distance e is 1.2 % of the shorter side but at least 4 mm: 4.8 mm for a 600 by 400
    // box, 4 mm for 300 by 200.
    const double yF = f.viewYPositive ? box.B / 2 + e : -box.B / 2 - e;
    const double xF = f.viewXPositive ? box.L / 2 + e : -box.L / 2 - e;
    // Each marker is a triangle with its base along the whole floor edge and its tip at the top in
    // the middle of that side. The first one spans the length, the second the width.
    const QPointF alongLength[] = {Project(f, -box.L / 2, yF, 0), Project(f, box.L / 2, yF, 0),
                                   Project(f, 0, yF, box.T)};
    const QPointF alongWidth[] = {Project(f, xF, -box.B / 2, 0), Project(f, xF, box.B / 2, 0),
                                  Project(f, xF, 0, box.T)};
    canvas.SetFill(0xFF2E8B57);
    canvas.FillPolygon(alongLength);
    canvas.SetFill(0xFFFFFFFF);
    canvas.FillPolygon(alongWidth);
}

void DrawMoldPreview(Canvas& canvas, QSize size, const MoldRecord& mold,
                     const MasterdataPreviewOptions& options)
{
    DrawTitle(canvas, size, mold.name);
    // The geometry may come back zoomed and moved to make room for labels, so the body has to be
    // drawn with this frame and not with one fitted again here.
    const MoldPreviewGeometry g = BuildMoldPreview(size, mold, options);
    if (mold.round)
        DrawCylinderBody(canvas, g, BoxOf(mold));
    else
        DrawBoxBody(canvas, g, BoxOf(mold));

    for (const DimensionLine& line : g.dimensions)
        DrawDimensionLine(canvas, line);
    // The texts are passed apart from the dimensions because a crowded pane shows bare values
    // while the dimensions keep their full wording.
    DrawPlacedLabels(canvas, g.dimensions, g.texts, g.labels, g.leaders, g.fontPixels, g.compact);
    DrawCaption(canvas, size, MoldPreviewCaption(mold, options.unit));
}

// Whether the segment a-b passes through the rectangle (clipped against its four sides).
bool SegmentMeetsRect(QPointF a, QPointF b, const QRectF& r)
{
    // The part of the segment still inside is kept as t0 to t1, with 0 at a and 1 at b, and each
    // side of the rectangle trims it. From (0, 5) to (10, 5) against x from 4 to 6 and y from 0 to
    // 10, the left side raises t0 to 0.4 and the right side lowers t1 to 0.6, so they meet.
    // Touching an edge counts as meeting.
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int k = 0; k < 4; ++k) {
        // The segment runs parallel to this side. It has no crossing to compute, and dividing by p
        // would be a division by zero; it is either outside for its whole length or not trimmed by
        // this side.
        if (p[k] == 0.0) {
            if (q[k] < 0.0)
                return false;
            continue;
        }
        const double t = q[k] / p[k];
        // A negative p means the segment comes in across this side, which can only delay the
        // start; a positive p means it goes out, which can only bring the end forward.
        if (p[k] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

}  // namespace

// A dimension counts as its line plus the two end ticks that DrawDimensionLine adds, 8 px to each
// side. The box is widened by 1 px, half the width of the drawn line, so a label that just touches
// the stroke is refused as well.
bool DimensionLineMeets(const DimensionLine& line, const QRectF& box)
{
    const QRectF r = box.adjusted(-1, -1, 1, 1);
    if (SegmentMeetsRect(line.from, line.to, r))
        return true;
    const QPointF d = line.to - line.from;
    const double length = std::hypot(d.x(), d.y());
    // Below 1 px there is no usable direction and DrawDimensionLine draws no ticks either. Written
    // this way round, the test also stops on NaN.
    if (!(length >= 1))
        return false;
    const QPointF n = QPointF(-d.y(), d.x()) / length * 8.0;
    return SegmentMeetsRect(line.from - n, line.from + n, r) || SegmentMeetsRect(line.to - n, line.to + n, r);
}

namespace {

// Where a label may go, best first: its usual place, sliding along its line, on the line's other
// side, past either end, then every place of the pane by its distance from the usual one. Centres
// are moved sideways into the pane as the usual place always was.
std::vector<QPointF> LabelCentres(const DimensionLine& line, const QRectF& pane)
{
    // The width depends on the text alone, so the centre passed in does not matter.
    const double w = DimensionLabelBox(line, QPointF()).width();
    const auto intoPane = [&](QPointF c) {
        // In a narrower pane the two limits would cross, which std::clamp does not allow; the
        // centre is then left where it is. The height is never adjusted: a centre too high or too
        // low is turned down later by the placement test.
        if (pane.width() > w + 4)
            c.setX(std::clamp(c.x(), pane.left() + 2 + w / 2, pane.right() - 2 - w / 2));
        return c;
    };
    const auto along = [&](double t) { return line.from + (line.to - line.from) * t; };
    std::vector<QPointF> centres;
    // Each side gives 17 centres: the middle, then pairs at 5 % steps on both sides of it, out to
    // 90 % and 10 % of the line. The second pass mirrors the label offset to the line's other
    // side.
    for (const double side : {1.0, -1.0}) {
        centres.push_back(intoPane(along(0.5) + side * line.labelOffset));
        for (int k = 1; k <= 8; ++k)
            for (const double t : {0.5 + 0.05 * k, 0.5 - 0.05 * k})
                centres.push_back(intoPane(along(t) + side * line.labelOffset));
    }
    // Past either end of the line, in its direction (above or below an upright one).
    const QPointF d = line.to - line.from;
    const double length = std::hypot(d.x(), d.y());
    if (length >= 1) {
        const QPointF u = d / length;
        const QSizeF box = DimensionLabelBox(line, QPointF()).size();
        // Half the box's extent along the line plus 10 px, so the box clears the end. A box 100 by
        // 22 goes 60 px past a level line and 21 px past an upright one.
        const double past = std::fabs(u.x()) * box.width() / 2 + std::fabs(u.y()) * box.height() / 2 + 10;
        centres.push_back(intoPane(line.to + u * past));
        centres.push_back(intoPane(line.from - u * past));
    }
    // The first centre is the usual place. PlaceDimensionLabels relies on that as well when it
    // starts from front().
    const QPointF usual = centres.front();
    std::vector<QPointF> grid;
    constexpr double kStep = 8.0;
    // The grid stays 13 px off the top and bottom, half the label's height of 22 plus a 2 px
    // margin. In a pane narrower than the label it is empty.
    for (double y = pane.top() + 13; y <= pane.bottom() - 13; y += kStep)
        for (double x = pane.left() + 2 + w / 2; x <= pane.right() - 2 - w / 2; x += kStep)
            grid.emplace_back(x, y);
    // Squared distances order the same way as distances and need no root. The stable sort leaves
    // equally distant places in reading order, so the same pane gives the same layout on each
    // paint.
    const auto distance = [&](QPointF c) { return QPointF::dotProduct(c - usual, c - usual); };
    std::stable_sort(grid.begin(), grid.end(),
                     [&](QPointF a, QPointF b) { return distance(a) < distance(b); });
    centres.insert(centres.end(), grid.begin(), grid.end());
    return centres;
}

// Stands in for a computed layout so that the 3D scene can show an arm with no copies on it. The
// spider radius is at least 1000 and the envelope is never smaller than the spider: diameters of
// 3000 for the spider and 2000 outside give 1500 for both radii. A negative dead height counts as
// 0.
LayoutResult EmptyResultFor(const ArmModel& arm)
{
    LayoutResult result;
    result.spiderRadius = std::max<Length>(1000, ArmSpiderDiameter(arm) / 2);
    result.envelopeRadius = std::max<Length>(result.spiderRadius, ArmOuterDiameter(arm) / 2);
    result.centerDeadHeight = std::max<Length>(0, arm.straightCenterDeadHeight);
    return result;
}

// The simulation angles and the active flag keep their defaults, so the preview shows the arm at
// rest and without the frame of an active pane. The zoom multiplies the fit that the scene works
// out itself.
Scene3dOptions SceneOptionsFor(const MasterdataPreviewOptions& options, float zoom = 1.0f)
{
    Scene3dOptions scene;
    scene.viewAngleH = options.angleH;
    scene.viewAngleV = options.angleV;
    scene.viewZoom = zoom;
    scene.language = options.language;
    scene.unit = options.unit;
    scene.dataFolder = options.dataFolder;
    scene.spiderVisuals = options.spiderVisuals;
    return scene;
}

QString ValueAlone(const ArmModel& arm, std::size_t index, const MasterdataPreviewOptions& options);

void DrawArmPreview(Canvas& canvas, QSize size, const ArmModel& arm, const MasterdataPreviewOptions& options);

// The value of a dimension label without its caption ("Spider Ø: 2400 mm" gives "2400 mm").
QString ValueAlone(const ArmModel& arm, std::size_t index, const MasterdataPreviewOptions& options)
{
    // The index is a position in the list made by BuildArmDimensions: spider, envelope width, then
    // vertical envelope or dead height, then spider offset. The two functions have to keep the
    // same order. The lines that may be missing are pushed last, so a missing one never shifts the
    // others.
    const bool offset = IsOffsetArm(arm);
    Length value = 0;
    switch (index) {
    case 0: value = ArmSpiderDiameter(arm); break;
    case 1: {
        if (!offset) {
            value = ArmOuterDiameter(arm);
            break;
        }
        // The same fallback as in BuildArmDimensions: without an entered width, twice the computed
        // half width. It has to give the same number, or the short label would differ from the
        // full one in the tooltip.
        const double R = std::max(LengthToMillimetres(ArmSpiderDiameter(arm)) * 0.5, 1.0);
        const double hw = std::max(ComputeOffsetArmEnvelope(arm, R).halfWidth, 1.0);
        value = arm.offsetHorzDiameter >= 1 ? arm.offsetHorzDiameter
                                            : RoundMillimetres(2 * hw, OutOfRange::Clamp);
        break;
    }
    case 2: value = offset ? arm.offsetVertDiameter : arm.straightCenterDeadHeight; break;
    default: value = arm.offsetSpiderYOffset; break;
    }
    return FormatDisplayLength(value, options.unit);
}

}  // namespace

std::vector<QRectF> ArmPreviewLabelBoxes(QSize size, std::span<const DimensionLine> lines,
                                         const ArmModel& arm, const MasterdataPreviewOptions& options)
{
    return PreviewLabelBoxes(size, lines, FormatArmDisplayText(arm, options.language),
                             ArmPreviewCaption(arm, options));
}

// Runs the whole plan, labels included, because the zoom and shift of the frame depend on where
// the labels end up.
SceneFrame3d ArmPreviewFrame(QSize size, const ArmModel& arm, const MasterdataPreviewOptions& options)
{
    return PlanArmPreview(size, arm, options).frame;
}

// Positions are in model millimetres and go through the given frame, so the same call serves the
// fitted view and the view zoomed and moved for labels set apart. The order of the lines is the
// index that ValueAlone reads.
std::vector<DimensionLine> BuildArmDimensions(const SceneFrame3d& f, const ArmModel& arm,
                                              const MasterdataPreviewOptions& options)
{
    std::vector<DimensionLine> lines;
    // At least 1 mm, so an arm without a spider diameter still gives lines with some length and
    // the offsets derived from R do not vanish.
    const double R = std::max(LengthToMillimetres(ArmSpiderDiameter(arm)) * 0.5, 1.0);
    // The drawn envelope is never shorter than the spider, even if the record says so; the label
    // still shows the record's own diameter.
    const double Er = std::max(std::max(LengthToMillimetres(ArmOuterDiameter(arm)), 0.001) * 0.5, R);
    const double D = std::max<double>(0.0, LengthToMillimetres(arm.straightCenterDeadHeight));
    const QString spiderText = Labelled(options, DrawingText::SpiderDimension, ArmSpiderDiameter(arm));
    // A spider plane level with the envelope's centre would put the spider's diameter on top of the
    // envelope's: there it runs across, along y.

    if (IsOffsetArm(arm)) {
        const OffsetArmEnvelope env = ComputeOffsetArmEnvelope(arm, R);
        // Level means within 8 % of the spider radius: 96 mm for a radius of 1200 mm. The line
        // then runs from -R to R along y instead of x.
        const bool level = std::fabs(env.planeZ) < 0.08 * R;
        lines.push_back(ModelDimension(f, {level ? 0 : -R, level ? -R : 0, env.planeZ},
                                       {level ? 0 : R, level ? R : 0, env.planeZ}, spiderText,
                                       kDimSpiderOrLength, QPointF(0, 28)));
        const double hw = std::max(env.halfWidth, 1.0);
        // The label shows the entered diameter when there is one, while the line is drawn at the
        // computed half width in either case.
        const Length horizontal = arm.offsetHorzDiameter >= 1 ? arm.offsetHorzDiameter
                                                              : RoundMillimetres(2 * hw, OutOfRange::Clamp);
        lines.push_back(
            ModelDimension(f, {-hw, 0, 0}, {hw, 0, 0},
                           Labelled(options, DrawingText::HorizontalEnvelopeDimension, horizontal),
                           kDimEnvelopeOrWidth, QPointF(0, -30)));
        // The upright line stands beside the envelope, by 16 % of the spider radius but at least
        // 120 mm: 192 mm for a radius of 1200, 120 mm for 500.
        const double xv = hw + std::max(0.16 * R, 120.0);
        lines.push_back(
            ModelDimension(f, {xv, 0, -env.radius}, {xv, 0, env.radius},
                           Labelled(options, DrawingText::VerticalEnvelopeDimension, arm.offsetVertDiameter),
                           kDimEnvelopeOrWidth, QPointF(60, 0)));
        // With no offset the line would have nothing to measure, so neither line nor label exists
        // and the list has three entries.
        if (arm.offsetSpiderYOffset > 0)
            lines.push_back(
                ModelDimension(f, {0, 0, 0}, {0, 0, env.planeZ},
                               Labelled(options, DrawingText::SpiderYDimension, arm.offsetSpiderYOffset),
                               kDimSpiderY, QPointF(-54, 0)));
        return lines;
    }
    const double zU = SpiderBaseZ(SpiderSide::Upper, arm, D);
    const double zL = SpiderBaseZ(SpiderSide::Lower, arm, D);
    // The upper spider's plane decides, since that is where the spider's line is drawn.
    const bool level = std::fabs(zU) < 0.08 * R;
    lines.push_back(ModelDimension(f, {level ? 0 : -R, level ? -R : 0, zU},
                                   {level ? 0 : R, level ? R : 0, zU}, spiderText, kDimSpiderOrLength,
                                   QPointF(0, 28)));
    lines.push_back(
        ModelDimension(f, {-Er, 0, 0}, {Er, 0, 0},
                       Labelled(options, DrawingText::RotationEnvelopeDimension, ArmOuterDiameter(arm)),
                       kDimEnvelopeOrWidth, QPointF(0, -34)));
    // Drawn between the two spider planes, left of the post at 44 % of the spider radius. It is
    // left out at zero, which makes the list two entries long.
    if (arm.straightCenterDeadHeight > 0)
        lines.push_back(
            ModelDimension(f, {-0.44 * R, 0, zL}, {-0.44 * R, 0, zU},
                           Labelled(options, DrawingText::DeadHeightDimension, arm.straightCenterDeadHeight),
                           kDimDeadHeight, QPointF(-68, 0)));
    return lines;
}

// The unit is written once, after the last size. A height below 1 is dropped together with its
// separator, so a flat record reads as length x width.
QString MoldPreviewCaption(const MoldRecord& mold, LengthUnit unit)
{
    QString text = FormatLengthOrEmpty(mold.length, unit) + QStringLiteral(" x ")
                   + FormatLengthOrEmpty(mold.width, unit);
    if (mold.height >= 1)
        text += QStringLiteral(" x ") + FormatLengthOrEmpty(mold.height, unit);
    text += QLatin1Char(' ') + LengthUnitSymbol(unit);
    // One decimal is kept, so 35.04 becomes 35.0. QString::number writes a point whatever the
    // system's locale.
    text += QStringLiteral(" | ") + QString::number(mold.weightKg, 'f', 1) + QStringLiteral(" kg | ")
            + QString::number(mold.moldCount) + QStringLiteral(" molds");
    return text;
}

void DrawMasterdataPreview(QPainter& painter, QSize size, const MasterdataPreviewData& data,
                           const MasterdataPreviewOptions& options)
{
    // A pane of zero or negative size is treated as 1 by 1, so the fitting below never works with
    // an empty area.
    const QSize area(std::max(size.width(), 1), std::max(size.height(), 1));
    Canvas canvas(painter);
    canvas.Clear(QRectF(QPointF(0, 0), QSizeF(area)), kBackground);
    if (data.subject == PreviewSubject::Arms) {
        // The negative case has to be tested before the cast, which would turn -1 into a huge
        // index. An index past the end, as after a record was removed, gives the same prompt as no
        // selection.
        if (data.selected < 0 || static_cast<std::size_t>(data.selected) >= data.arms.size()) {
            DrawTitle(canvas, area, UiText(DrawingText::SelectArmRecord, options.language));
            return;
        }
        DrawArmPreview(canvas, area, data.arms[static_cast<std::size_t>(data.selected)], options);
        return;
    }
    if (data.selected < 0 || static_cast<std::size_t>(data.selected) >= data.molds.size()) {
        DrawTitle(canvas, area, UiText(DrawingText::SelectMoldRecord, options.language));
        return;
    }
    DrawMoldPreview(canvas, area, data.molds[static_cast<std::size_t>(data.selected)], options);
}

void DrawArrowHead(Canvas& canvas, QPointF tip, QPointF tail, Argb colour)
{
    const QPointF d = tip - tail;
    const double length = std::hypot(d.x(), d.y());
    if (!(length >= 1))
        return;
    // The unit vector points from the tail to the tip, and n is at right angles to it. With the
    // tail at (0, 0) and the tip at (100, 0) the triangle is (100, 0), (90, 5), (90, -5).
    const QPointF u = d / length;
    const QPointF n(-u.y(), u.x());
    const QPointF triangle[] = {tip, tip - 10 * u + 5 * n, tip - 10 * u - 5 * n};
    canvas.SetFill(colour);
    canvas.SetOpacity(1);
    canvas.FillPolygon(triangle);
}

// Draws the line, a 16 px tick across each end and two arrow heads pointing outwards. The 8 px
// reach of the ticks is also assumed by DimensionLineMeets and by kTickRoom. A line shorter than 1
// px gets neither ticks nor heads.
void DrawDimensionLine(Canvas& canvas, const DimensionLine& line)
{
    canvas.SetOpacity(1);
    canvas.SetStroke(line.colour);
    canvas.SetStrokeThickness(2);
    canvas.DrawLine(line.from, line.to);
    const QPointF d = line.to - line.from;
    const double length = std::hypot(d.x(), d.y());
    if (length >= 1) {
        const QPointF n = QPointF(-d.y(), d.x()) / length;
        canvas.DrawLine(line.from - 8 * n, line.from + 8 * n);
        canvas.DrawLine(line.to - 8 * n, line.to + 8 * n);
    }
    DrawArrowHead(canvas, line.from, line.to, line.colour);
    DrawArrowHead(canvas, line.to, line.from, line.colour);
}

namespace {

void DrawLabelIn(Canvas& canvas, const DimensionLine& line, const QRectF& box, double fontPixels,
                 double corner)
{
    canvas.SetOpacity(1);
    canvas.SetStroke(line.colour);
    // The alpha of F8 leaves the label almost opaque, so a line under it hardly shows through the
    // text.
    canvas.SetFill(0xF8FFFFFF);
    canvas.FillRoundRect(box, corner);
    canvas.SetStrokeThickness(1);
    canvas.DrawRoundRect(box, corner);
    canvas.SetFill(line.colour);
    canvas.SetFontSize(fontPixels);
    // The text stays clear of the rounded corners by one pixel less than their radius: 4 px in a
    // full label, 2 px in a compact one.
    canvas.FillTextWithin(box.adjusted(corner - 1, 0, 1 - corner, 0), line.text, TextAlign::Center,
                          TextAlign::Center, kSmallestText);
}

// A compact label's box: its value in the small font, a little padding.
constexpr double kCompactFont = 9.0;
QRectF CompactLabelBox(const QString& text, QPointF centre)
{
    // The estimate is scaled from the full label's 10.5 px font down to 9 px. An estimate of 70
    // becomes 60 plus 4 px padding; a very short value still gets a box 24 px wide.
    const double w = std::max(EstimateTextWidth(text) * kCompactFont / 10.5 + 4.0, 24.0);
    return QRectF(QPointF(centre.x() - w / 2, centre.y() - 8), QPointF(centre.x() + w / 2, centre.y() + 8));
}

}  // namespace

// Gives the share, from 0 to 1, of the total line length hidden under labels. Each line is cut
// into pieces of at most 1 px, and a piece counts as covered when its middle lies in a box. A 100
// px line with 25 px under a label gives about 0.25; no lines, or lines without length, give 0.
double LabelCoverOfLines(std::span<const DimensionLine> lines, std::span<const QRectF> boxes)
{
    double total = 0.0;
    double covered = 0.0;
    for (const DimensionLine& line : lines) {
        const QPointF d = line.to - line.from;
        const double length = std::hypot(d.x(), d.y());
        const int steps = std::max(1, static_cast<int>(std::ceil(length)));
        for (int k = 0; k < steps; ++k) {
            const QPointF p = line.from + d * ((k + 0.5) / steps);
            total += length / steps;
            for (const QRectF& box : boxes) {
                if (!box.isEmpty() && box.contains(p)) {
                    covered += length / steps;
                    // One box is enough; going on would count a piece twice where two labels
                    // overlap.
                    break;
                }
            }
        }
    }
    return total > 0 ? covered / total : 0.0;
}

namespace {

// The box and its dimension lines at `zoom` times the fitted view, moved by `shift`. The height
// line stands off to the left at its usual place, or `beside` the box just clear of it.
MoldPreviewGeometry MoldGeometryAt(QSize size, const MoldRecord& mold,
                                   const MasterdataPreviewOptions& options, double zoom, QPointF shift,
                                   bool beside)
{
    const double W = std::max(size.width(), 1);
    const double H = std::max(size.height(), 1);
    const MoldBox box = BoxOf(mold);
    const double hl = box.L / 2, hb = box.B / 2;
    const Point3d model[8] = {{-hl, -hb, 0},     {hl, -hb, 0},     {hl, hb, 0},     {-hl, hb, 0},
                              {-hl, -hb, box.T}, {hl, -hb, box.T}, {hl, hb, box.T}, {-hl, hb, box.T}};

    View3d view;
    view.angleH = FiniteOr(options.angleH, kDefaultAngleH);
    view.angleV = FiniteOr(options.angleV, kDefaultAngleV);
    view.scale = 1.0f;
    // A first frame at scale 1 measures how many pixels the box takes per unit of scale at this
    // angle. The real scale can only be derived after that.
    const SceneFrame3d unit = MakeSceneFrame3d(view, 0, 0);
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 8; ++i) {
        const QPointF p = ProjectPoint3d(unit, model[i]);
        minX = i == 0 ? p.x() : std::min(minX, p.x());
        maxX = i == 0 ? p.x() : std::max(maxX, p.x());
        minY = i == 0 ? p.y() : std::min(minY, p.y());
        maxY = i == 0 ? p.y() : std::max(maxY, p.y());
    }
    const double dx = std::max(maxX - minX, 1.0);
    const double dy = std::max(maxY - minY, 1.0);
    // The box may take 66 % of the width and 62 % of the height, whichever is tighter. A box
    // measuring 800 by 400 at scale 1 in a pane of 500 by 400 gives 0.4125 from the width and 0.62
    // from the height, so 0.4125 is used.
    const double fitted = std::min(0.66 * W / dx, 0.62 * H / dy);
    const double s = fitted * zoom;
    view.scale = static_cast<float>(s);
    // Zoomed about the box's centre point on the floor, where the fitted view puts it.
    view.centreX = static_cast<float>(0.5 * W - fitted * (minX + maxX) / 2 + shift.x());
    // The centre is worked out with the fitted scale and not with the zoomed one. SetApart
    // computes its shift for a drawing that grows about this fixed point; with s here the box
    // would move away from the place reserved for it.
    view.centreY = static_cast<float>(0.54 * H - fitted * (minY + maxY) / 2 + shift.y());

    MoldPreviewGeometry g;
    g.frame = MakeSceneFrame3d(view, 0, 0);
    for (int i = 0; i < 8; ++i)
        g.corners[i] = ProjectPoint3d(g.frame, model[i]);

    // Both floor lines are placed in the model, 20 % of the width and 12 % of the length outside
    // the box, so they turn and grow with it. Length, width and height keep this order because
    // BuildMoldPreview pairs them with its values by index.
    g.dimensions.push_back(ModelDimension(g.frame, {-hl, hb + 0.2 * box.B, 0}, {hl, hb + 0.2 * box.B, 0},
                                          Labelled(options, DrawingText::LengthDimension, mold.length),
                                          kDimSpiderOrLength, QPointF(0, 30)));
    g.dimensions.push_back(ModelDimension(g.frame, {hl + 0.12 * box.L, -hb, 0}, {hl + 0.12 * box.L, hb, 0},
                                          Labelled(options, DrawingText::WidthDimension, mold.width),
                                          kDimEnvelopeOrWidth, QPointF(52, 6)));
    // The height line is laid out in screen pixels and stands upright. It is pushed last, so a
    // mold without a height just has a shorter list.
    if (mold.height >= 1) {
        double leftmost = g.corners[0].x();
        for (const QPointF& p : g.corners)
            leftmost = std::min(leftmost, p.x());
        // Beside the box the gap is multiplied by the zoom, because SetApart scales the whole
        // drawing, this line included; a fixed gap would put the line somewhere other than
        // planned. At its usual place it stands 82 px left of the box but not left of x = 96.
        const double x = beside ? leftmost - 16 * zoom : std::max(96.0, leftmost - 82);
        const QPointF near = g.corners[0].x() <= g.corners[3].x() ? g.corners[0] : g.corners[3];
        const double y0 = near.y();
        // The tilt shortens upright edges by cosV. A 200 mm height at scale 0.4 and 25 degrees
        // gives 80 x 0.906, about 72.5 px, the length of the box's own upright edge.
        const double y1 = y0 - box.T * g.frame.angles.cosV * s;
        g.dimensions.push_back(DimensionLine{QPointF(x, y0), QPointF(x, y1),
                                             Labelled(options, DrawingText::HeightDimension, mold.height),
                                             kDimHeight, QPointF(-64, 0)});
    }
    return g;
}

}  // namespace

namespace {

// Where the 3D painter's arm lies: every face and wire it paints, and the envelope's outline.
QRectF SceneBounds(const Scene3d& scene)
{
    // The limits start inside out, so the first rectangle added sets all four. If none is added,
    // x0 stays above x1 and the result is an empty rectangle at the view's centre.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    const auto add = [&](const QRectF& r) {
        x0 = std::min(x0, r.left());
        y0 = std::min(y0, r.top());
        x1 = std::max(x1, r.right());
        y1 = std::max(y1, r.bottom());
    };
    for (const std::vector<Face3d>* faces :
         {&scene.upperDisc, &scene.lowerDisc, &scene.structureFaces, &scene.farPost, &scene.nearPost})
        for (const Face3d& face : *faces)
            add(face.polygon.boundingRect());
    if (scene.hasDiscFace)
        add(scene.discFace.polygon.boundingRect());
    for (const WireLine3d& wire : scene.wires)
        add(wire.points.boundingRect());
    // The sphere's outline is a circle of the envelope radius times the scale about the view's
    // centre, larger than the arm's own faces, so it has to be counted apart from them.
    if (scene.silhouette) {
        const double r = scene.Renv * scene.frame.view.scale;
        add(QRectF(scene.frame.view.centreX - r, scene.frame.view.centreY - r, 2 * r, 2 * r));
    }
    if (x0 > x1)
        return QRectF(scene.frame.view.centreX, scene.frame.view.centreY, 0, 0);
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// The arm and its dimension lines (without their ticks).
QRectF DrawingBounds(const Scene3d& scene, std::span<const DimensionLine> lines)
{
    QRectF bounds = SceneBounds(scene);
    // A line drawn from right to left or upwards gives a rectangle with negative sides, hence
    // normalized(). The half pixel gives a level or upright line some area, and keeps a line
    // shrunk to a point from being a null rectangle, which united() ignores.
    for (const DimensionLine& line : lines)
        bounds = bounds.united(QRectF(line.from, line.to).normalized().adjusted(-0.5, -0.5, 0.5, 0.5));
    return bounds;
}

// The pane less its title and caption: where labels set apart and the drawing go.
QRectF ApartArea(QSize size)
{
    // The top at 36 lies just below the title's strip, which ends at 34, and the bottom just above
    // the caption's strip, which starts 42 px from the pane's bottom.
    return QRectF(QPointF(4, 36), QPointF(size.width() - 4.0, size.height() - 44.0));
}

// Room between the drawing and the labels beside it: a dimension's end ticks reach 8 px past its line.
constexpr double kTickRoom = 10.0;
// Pixels between two labels in a row, between rows, and between the first row and the room left
// for ticks.
constexpr double kBandGap = 4.0;
// Limits how far a small drawing is blown up, measured against the fitted view.
constexpr double kMostZoom = 3.0;

// Labels in bands on two opposite sides of the drawing, and the view that leaves the drawing
// as large as the rest of the area allows. Worked out for bands above and below; `sideways`
// swaps the axes for bands left and right.
struct ApartLayout {
    // Factor on the fitted view. It stays 0 when the labels cannot be set apart at all, which the
    // callers turn down by their own lower limit.
    double zoom = 0.0;
    // Sum of the distances from each line to the drawing's edge on its label's side, before
    // zooming. It serves to compare layouts and is not the drawn length of the leaders.
    double reach = 0.0;
    QPointF shift;
    // In the pane's coordinates and in the order of the lines, whatever band or row a label went
    // to.
    std::vector<QRectF> boxes;
};
// A drawing that reaches 85 % of the largest possible size counts as large enough. The same share
// decides between splits, between the two pairs of sides, and between full and short texts.
constexpr double kNearlyAsLarge = 0.85;

// Labels keep their size while the drawing scales about `centre`. For each way of dividing the
// labels between the two bands, the height left after the bands gives the largest zoom, and one
// division is then chosen and laid out. The sizes have to match the lines one to one, and
// `drawing` has to include the dimension lines. An empty result means no room.
ApartLayout SetApart(const QRectF& area, QPointF centre, const QRectF& drawing,
                     std::span<const DimensionLine> lines, std::span<const QSizeF> sizes, bool sideways)
{
    // Swapping x and y undoes itself, so the same two helpers lead into the working axes and back
    // out.
    const auto flip = [sideways](QPointF p) { return sideways ? QPointF(p.y(), p.x()) : p; };
    const auto flipRect = [sideways](const QRectF& r) {
        return sideways ? QRectF(r.y(), r.x(), r.height(), r.width()) : r;
    };
    const QRectF A = flipRect(area);
    const QPointF c = flip(centre);
    const QRectF d = flipRect(drawing);
    // The extents are measured from the centre, not from the middle of the drawing, since zooming
    // leaves the centre in place and stretches each of the four by the same factor.
    const double left = std::max(c.x() - d.left(), 0.0), right = std::max(d.right() - c.x(), 0.0);
    const double up = std::max(c.y() - d.top(), 0.0), down = std::max(d.bottom() - c.y(), 0.0);
    const std::size_t n = sizes.size();
    std::vector<QSizeF> size(n);
    std::vector<QPointF> anchor(n);  // the line's middle
    std::vector<double> nearTop(n), nearBottom(n);  // its ends nearest each band
    for (std::size_t i = 0; i < n; ++i) {
        size[i] = sideways ? sizes[i].transposed() : sizes[i];
        const QPointF from = flip(lines[i].from), to = flip(lines[i].to);
        anchor[i] = (from + to) / 2;
        nearTop[i] = std::min(from.y(), to.y());
        nearBottom[i] = std::max(from.y(), to.y());
        // A label wider than the band fits in no row, so this pair of sides is out for the whole
        // set.
        if (size[i].width() > A.width())
            return {};
    }
    // By the anchors across the bands: the first k go to the near band (above), the rest below.
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return anchor[a].y() < anchor[b].y(); });
    // Rows of a band, the first next to the drawing, each filled in the order along the band.
    const auto rowsOf = [&](std::vector<std::size_t> members) {
        std::stable_sort(members.begin(), members.end(),
                         [&](std::size_t a, std::size_t b) { return anchor[a].x() < anchor[b].x(); });
        std::vector<std::vector<std::size_t>> rows;
        double used = 0.0;
        for (const std::size_t i : members) {
            // In a band 300 px wide, labels of 140, 140 and 100 fill 140, then 284; the third
            // would reach 388 and opens a second row.
            if (rows.empty() || used + kBandGap + size[i].width() > A.width()) {
                rows.emplace_back();
                // Cancels the gap added with the next label, so the first one in a row has none
                // before it.
                used = -kBandGap;
            }
            rows.back().push_back(i);
            used += kBandGap + size[i].width();
        }
        return rows;
    };
    const auto depth = [&](const std::vector<std::vector<std::size_t>>& rows) {
        double total = 0.0;
        for (const std::vector<std::size_t>& row : rows) {
            double h = 0.0;
            for (const std::size_t i : row)
                h = std::max(h, size[i].height());
            // Each row is as deep as its tallest label plus one gap: two rows of 22 px take 52 px.
            total += h + kBandGap;
        }
        return total;
    };
    struct Split {
        double zoom = 0.0;
        double reach = 0.0;  // how far the leaders reach into the drawing
        std::vector<std::vector<std::size_t>> above, below;
        double aboveDepth = 0.0, belowDepth = 0.0;
    };
    std::vector<Split> splits;
    double largest = 0.0;
    // Both ends are included, so a band may be empty and have no depth.
    for (std::size_t k = 0; k <= n; ++k) {
        Split split;
        split.above =
            rowsOf(std::vector<std::size_t>(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k)));
        split.below =
            rowsOf(std::vector<std::size_t>(order.begin() + static_cast<std::ptrdiff_t>(k), order.end()));
        split.aboveDepth = depth(split.above);
        split.belowDepth = depth(split.below);
        split.zoom = kMostZoom;
        // With 392 by 320 px of area, a drawing of 300 by 250 and one 22 px row in each band, the
        // width allows 372 / 300 = 1.24 and the height (320 - 52 - 20) / 250 = 0.992, so the zoom
        // is 0.992. When the bands use up the height, the value turns zero or negative and the
        // split cannot win.
        if (left + right > 0)
            split.zoom = std::min(split.zoom, (A.width() - 2 * kTickRoom) / (left + right));
        if (up + down > 0)
            split.zoom = std::min(
                split.zoom, (A.height() - split.aboveDepth - split.belowDepth - 2 * kTickRoom) / (up + down));
        // The first k labels lead to the top edge and the others to the bottom edge, each from the
        // end of its line nearest that edge.
        for (std::size_t r = 0; r < n; ++r)
            split.reach += r < k ? nearTop[order[r]] - d.top() : d.bottom() - nearBottom[order[r]];
        largest = std::max(largest, split.zoom);
        splits.push_back(std::move(split));
    }
    if (!(largest > 0))
        return {};
    // Among the splits that draw the arm nearly as large as any, the one with the shortest leaders.
    const Split* chosen = nullptr;
    // The split with the largest zoom passes this test itself, so one is found. The pointer stays
    // valid because the list no longer grows. On equal reach the earlier split wins, the one with
    // fewer labels above.
    for (const Split& split : splits)
        if (split.zoom >= kNearlyAsLarge * largest && (!chosen || split.reach < chosen->reach))
            chosen = &split;
    ApartLayout best;
    best.zoom = chosen->zoom;
    best.reach = chosen->reach;
    const auto& bestAbove = chosen->above;
    const auto& bestBelow = chosen->below;
    const double bestAboveDepth = chosen->aboveDepth, bestBelowDepth = chosen->belowDepth;
    const double z = best.zoom;
    // The bands and the drawing as one block in the middle of the area.
    const double block = bestAboveDepth + 2 * kTickRoom + z * (up + down) + bestBelowDepth;
    // The spare height is halved above and below the block; the drawing begins under the upper
    // band and its room for ticks.
    const double drawTop = A.top() + (A.height() - block) / 2 + bestAboveDepth + kTickRoom;
    const QPointF moved(A.left() + (A.width() - z * (left + right)) / 2 + z * left, drawTop + z * up);
    // The shift takes the view's centre from where it was to where the zoomed drawing needs it,
    // turned back into the pane's axes.
    best.shift = flip(moved - c);
    std::vector<QRectF> boxes(n);
    // Two passes settle a row: the first moves labels right until they no longer overlap, the
    // second moves them back left from the band's end. In a band from 0 to 300, two labels of 100
    // that want 180 and 190 first get 180 and 284, then 96 and 200. The second pass stays within
    // the band's start because rowsOf let no row grow wider than the band.
    const auto placeRow = [&](const std::vector<std::size_t>& row, double top, double bottom) {
        // Each as near its anchor as the others let it, in the order along the band.
        std::vector<double> lefts(row.size());
        double next = A.left();
        for (std::size_t r = 0; r < row.size(); ++r) {
            const double want = moved.x() + z * (anchor[row[r]].x() - c.x()) - size[row[r]].width() / 2;
            lefts[r] = std::max(want, next);
            next = lefts[r] + size[row[r]].width() + kBandGap;
        }
        double limit = A.right();
        for (std::size_t r = row.size(); r-- > 0;) {
            lefts[r] = std::min(lefts[r], limit - size[row[r]].width());
            limit = lefts[r] - kBandGap;
        }
        for (std::size_t r = 0; r < row.size(); ++r) {
            const QSizeF s = size[row[r]];
            const double y = (top + bottom) / 2 - s.height() / 2;
            // The stored box is turned back to the pane's axes and filed under its line's index,
            // not its position in the row.
            boxes[row[r]] = flipRect(QRectF(lefts[r], y, s.width(), s.height()));
        }
    };
    // The rows above are laid from the drawing outwards, so the cursor moves up; for the band
    // below it moves down from the drawing's lower edge.
    double cursor = drawTop - kTickRoom;
    for (const std::vector<std::size_t>& row : bestAbove) {
        double h = 0.0;
        for (const std::size_t i : row)
            h = std::max(h, size[i].height());
        placeRow(row, cursor - kBandGap - h, cursor - kBandGap);
        cursor -= kBandGap + h;
    }
    cursor = drawTop + z * (up + down) + kTickRoom;
    for (const std::vector<std::size_t>& row : bestBelow) {
        double h = 0.0;
        for (const std::size_t i : row)
            h = std::max(h, size[i].height());
        placeRow(row, cursor + kBandGap, cursor + kBandGap + h);
        cursor += kBandGap + h;
    }
    best.boxes = std::move(boxes);
    return best;
}

// Of the bands above and below and those left and right, the pair that draws the subject nearly
// as large as the other with the shorter leaders.
ApartLayout Closer(ApartLayout a, ApartLayout b)
{
    // Zooms of 1.0 and 0.9 both count as large and the shorter reach decides; with 1.0 and 0.8 the
    // larger one wins whatever its reach. Two failed layouts compare as equal and give a zoom of
    // 0.
    const double largest = std::max(a.zoom, b.zoom);
    const bool aLarge = a.zoom >= kNearlyAsLarge * largest;
    const bool bLarge = b.zoom >= kNearlyAsLarge * largest;
    if (aLarge && bLarge)
        return a.reach <= b.reach ? a : b;
    return aLarge ? a : b;
}

// The nearest point of the segment to a point.
QPointF NearestOnSegment(QPointF from, QPointF to, QPointF point)
{
    const QPointF d = to - from;
    const double length2 = QPointF::dotProduct(d, d);
    // A line shrunk to a point has no direction to divide by; its start is as near as any other
    // point.
    if (!(length2 > 1e-12))
        return from;
    // The point's foot on the line, held between the two ends. For the segment from (0, 0) to (10,
    // 0) and the point (4, 3), t is 40 / 100 and the result is (4, 0).
    const double t = std::clamp(QPointF::dotProduct(point - from, d) / length2, 0.0, 1.0);
    return from + d * t;
}

// From each label set apart to the nearest point of its line; null where the label touches it.
std::vector<QLineF> LeadersTo(std::span<const DimensionLine> lines, std::span<const QRectF> boxes)
{
    std::vector<QLineF> leaders(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QRectF& box = boxes[i];
        if (box.isEmpty())
            continue;
        const QPointF on = NearestOnSegment(lines[i].from, lines[i].to, box.center());
        // Clamping the line's point into the box gives the box's nearest point to it. Where the
        // line's point lies inside the box both are the same, the length is 0 and the leader stays
        // null.
        const QPointF edge(std::clamp(on.x(), box.left(), box.right()),
                           std::clamp(on.y(), box.top(), box.bottom()));
        if (QLineF(edge, on).length() > 2)
            leaders[i] = QLineF(edge, on);
    }
    return leaders;
}

// Leaders first, thin and a little faint, so they never hide a label or a line's arrow; then the
// labels with the texts given.
void DrawPlacedLabels(Canvas& canvas, std::span<const DimensionLine> lines, std::span<const QString> texts,
                      std::span<const QRectF> boxes, std::span<const QLineF> leaders, double fontPixels,
                      bool compact)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Leaders may be fewer than lines. A null leader means the label sits at its line, an
        // empty box that the label was left out.
        if (i >= leaders.size() || leaders[i].isNull() || boxes[i].isEmpty())
            continue;
        canvas.SetOpacity(0.8);
        canvas.SetStroke(lines[i].colour);
        canvas.SetStrokeThickness(1);
        canvas.DrawLine(leaders[i].p1(), leaders[i].p2());
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (boxes[i].isEmpty())
            continue;
        // A copy takes the text to show, so the line itself keeps its full wording for the
        // tooltip.
        DimensionLine shown = lines[i];
        shown.text = texts[i];
        DrawLabelIn(canvas, shown, boxes[i], fontPixels, compact ? 3.0 : 5.0);
    }
}

// Pixels from the label's edge, not its centre, to the nearest point of its line.
constexpr double kNearItsLine = 40.0;

// The labels at their lines sit well: inside the pane, apart, off the title and the caption, clear
// of every line, each near its own, and together over a small part of the drawing.
bool SitWell(QSize size, std::span<const DimensionLine> lines, std::span<const QRectF> boxes,
             std::span<const QRectF> keepClear, const QRectF& drawing)
{
    const QRectF inside = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(2, 2, -2, -2);
    double area = 0.0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!inside.contains(boxes[i]))
            return false;
        // Starting at i + 1 compares each pair once and never a box with itself.
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            if (boxes[i].intersects(boxes[j]))
                return false;
        for (const QRectF& text : keepClear)
            if (text.intersects(boxes[i]))
                return false;
        // The label's own line is tested too: a label lying on the line it names also counts as
        // badly placed.
        for (const DimensionLine& line : lines)
            if (DimensionLineMeets(line, boxes[i]))
                return false;
        // Near enough its line to be read as its label without a leader.
        const QPointF on = NearestOnSegment(lines[i].from, lines[i].to, boxes[i].center());
        const QPointF edge(std::clamp(on.x(), boxes[i].left(), boxes[i].right()),
                           std::clamp(on.y(), boxes[i].top(), boxes[i].bottom()));
        if (QLineF(edge, on).length() > kNearItsLine)
            return false;
        area += boxes[i].width() * boxes[i].height();
    }
    // Both areas are in square pixels, so the allowed cover shrinks with the drawing: labels that
    // pass on a large pane may fail on a small one.
    return area <= kMostLabelArea * drawing.width() * drawing.height();
}

// The compact labels of a pane too small to set them apart: each where it meets no line and no
// other label, nearest its own line; a label with no such place is left out.
std::vector<QRectF> CompactLabelsAnywhere(QSize size, std::span<const DimensionLine> lines,
                                          std::span<const QString> texts, std::span<const QRectF> keepClear)
{
    const QRectF pane = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(2, 2, -2, -2);
    // The boxes start empty, and one that stays empty marks a label without a place. Lines are
    // served in order, so an earlier label gets the first choice and is not moved for a later one.
    std::vector<QRectF> placed(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const DimensionLine& line = lines[i];
        const QPointF usual = (line.from + line.to) / 2 + line.labelOffset;
        std::vector<QPointF> centres;
        for (double y = pane.top() + 8; y <= pane.bottom() - 8; y += 4)
            for (double x = pane.left(); x <= pane.right(); x += 4)
                centres.emplace_back(x, y);
        // Nearest its own line first, then nearest its usual place.
        const auto distance = [&](QPointF c) {
            const QPointF nearest = NearestOnSegment(line.from, line.to, c);
            const QPointF u = c - usual;
            // The distance to the line weighs twenty times as much as the distance to the usual
            // place. A centre 10 px from the line and 20 px from the usual place scores 100 + 20 =
            // 120; the second part mostly decides between places equally near the line.
            return QPointF::dotProduct(c - nearest, c - nearest) + 0.05 * QPointF::dotProduct(u, u);
        };
        std::stable_sort(centres.begin(), centres.end(),
                         [&](QPointF a, QPointF b) { return distance(a) < distance(b); });
        for (const QPointF& centre : centres) {
            const QRectF box = CompactLabelBox(texts[i], centre);
            // The grid starts right at the sides of the pane, where a box would stick out; such
            // centres are dropped here.
            if (!pane.contains(box))
                continue;
            bool free = true;
            // Labels not yet placed are still empty and are skipped. The others keep a gap of 2
            // px.
            for (const QRectF& other : placed)
                free = free && (other.isEmpty() || !other.adjusted(-2, -2, 2, 2).intersects(box));
            for (const QRectF& area : keepClear)
                free = free && !area.intersects(box);
            for (std::size_t j = 0; j < lines.size() && free; ++j)
                free = !DimensionLineMeets(lines[j], box);
            if (free) {
                placed[i] = box;
                break;
            }
        }
    }
    return placed;
}

// The plan, and the scene of the 3D painter drawn at its zoom (before its shift).
ArmPreviewPlan PlanWithScene(QSize size, const ArmModel& arm, const MasterdataPreviewOptions& options,
                             const Scene3dData& data, Scene3d& scene)
{
    ArmPreviewPlan plan;
    // The first scene is at zoom 1. It is used for measuring and is replaced below when the labels
    // are set apart, so on return `scene` matches the plan's zoom in each case.
    scene = BuildLayoutScene3d(size, data, SceneOptionsFor(options));
    plan.frame = scene.frame;
    // The plan then has no lines, which DrawArmPreview takes as the sign to stop after the title.
    if (scene.kind != Scene3d::Kind::Scene)
        return plan;  // a pane of a few pixels: no room for dimensions
    plan.lines = BuildArmDimensions(scene.frame, arm, options);
    const std::size_t n = plan.lines.size();
    for (const DimensionLine& line : plan.lines)
        plan.texts.push_back(line.text);
    // One null leader for each line: labels at their lines need none.
    plan.leaders.assign(n, QLineF());
    const QRectF drawing = DrawingBounds(scene, plan.lines);
    const QString title = FormatArmDisplayText(arm, options.language);
    const QString caption = ArmPreviewCaption(arm, options);
    // The title's area is made 4 px taller both ways here, a little stricter than the area the
    // labels were placed with.
    const QRectF keepClear[] = {CentredTextArea(size, 21, title).adjusted(0, -4, 0, 4),
                                CentredTextArea(size, size.height() - 28, caption)};
    plan.boxes = ArmPreviewLabelBoxes(size, plan.lines, arm, options);
    if (SitWell(size, plan.lines, plan.boxes, keepClear, drawing))
        return plan;

    // Set apart: full texts where they leave the drawing nearly as large as the values alone would.
    std::vector<QString> values;
    std::vector<QSizeF> full, compact;
    for (std::size_t i = 0; i < n; ++i) {
        const DimensionLine& line = plan.lines[i];
        values.push_back(ValueAlone(arm, i, options));
        full.push_back(DimensionLabelBox(line, QPointF()).size());
        compact.push_back(CompactLabelBox(values.back(), QPointF()).size());
    }
    const QRectF area = ApartArea(size);
    const QPointF centre(scene.frame.view.centreX, scene.frame.view.centreY);
    const ApartLayout whole = Closer(SetApart(area, centre, drawing, plan.lines, full, false),
                                     SetApart(area, centre, drawing, plan.lines, full, true));
    const ApartLayout small = Closer(SetApart(area, centre, drawing, plan.lines, compact, false),
                                     SetApart(area, centre, drawing, plan.lines, compact, true));
    // Short values are chosen when they let the drawing grow clearly more: with 0.7 for full texts
    // and 0.9 for values, 0.7 is below 0.765 and the values win; with 0.8 the full texts stay.
    const bool wholeTexts = whole.zoom >= kNearlyAsLarge * small.zoom;
    const ApartLayout& apart = wholeTexts ? whole : small;
    // The drawing kept at least 48 px across and most of the size the 3D painter gives it.
    const double across = std::max(drawing.width(), drawing.height());
    // A drawing 300 px across may shrink to 180 px, where the factor 0.6 is the limit; one of 60
    // px may shrink to 48 px, where the pixel limit takes over at 0.8.
    if (apart.zoom >= 0.6 && apart.zoom * across >= 48) {
        const auto zoom = static_cast<float>(apart.zoom);
        scene = BuildLayoutScene3d(size, data, SceneOptionsFor(options, zoom));
        plan.zoom = zoom;
        plan.shift = apart.shift;
        plan.frame = scene.frame;
        // The shift goes into the plan's frame but not into the scene. The dimension lines built
        // from this frame are already in place, while the scene still has to be moved when it is
        // painted.
        plan.frame.view.centreX += static_cast<float>(apart.shift.x());
        plan.frame.view.centreY += static_cast<float>(apart.shift.y());
        // The lines are projected anew for the final view, while the boxes are taken as SetApart
        // computed them. They fit together because that view is the zoom about the centre plus the
        // shift that SetApart assumed.
        plan.lines = BuildArmDimensions(plan.frame, arm, options);
        plan.boxes = apart.boxes;
        plan.setApart = true;
        if (!wholeTexts) {
            plan.compact = true;
            plan.fontPixels = kCompactFont;
            plan.texts = values;
        }
        plan.leaders = LeadersTo(plan.lines, plan.boxes);
        return plan;
    }
    // Too small to set them apart: the values where they meet no line and leave the arm in sight;
    // the tooltip holds a label with no such place.
    plan.compact = true;
    plan.fontPixels = kCompactFont;
    plan.texts = values;
    // The scene is still the one at the fitted view here, since the rebuild above was not reached,
    // so its bounds match the lines the labels are placed for.
    const QRectF offLimits[] = {keepClear[0], keepClear[1], SceneBounds(scene)};
    plan.boxes = CompactLabelsAnywhere(size, plan.lines, plan.texts, offLimits);
    return plan;
}

void DrawArmDrawing(Canvas& canvas, const ArmPreviewPlan& plan, const Scene3d& scene, const Scene3dData& data)
{
    QPainter& painter = canvas.Painter();
    painter.save();
    // The painter is moved for the scene alone and put back before the dimension lines, whose end
    // points already contain the shift. Drawn inside the moved state they would be shifted twice.
    painter.translate(plan.shift);
    PaintLayoutScene3d(canvas, scene, data);
    painter.restore();
    for (const DimensionLine& line : plan.lines)
        DrawDimensionLine(canvas, line);
}

void DrawArmPreview(Canvas& canvas, QSize size, const ArmModel& arm, const MasterdataPreviewOptions& options)
{
    // The result and the data have to live until the painting is done, because the scene points
    // into them.
    const LayoutResult result = EmptyResultFor(arm);
    const Scene3dData data{result, {}, &arm};
    Scene3d scene;
    const ArmPreviewPlan plan = PlanWithScene(size, arm, options, data, scene);
    DrawArmDrawing(canvas, plan, scene, data);
    // The title comes after the scene so that no part of the arm is painted over it.
    DrawTitle(canvas, size, FormatArmDisplayText(arm, options.language));
    if (plan.lines.empty())
        return;
    DrawPlacedLabels(canvas, plan.lines, plan.texts, plan.boxes, plan.leaders, plan.fontPixels, plan.compact);
    DrawCaption(canvas, size, ArmPreviewCaption(arm, options));
}

}  // namespace

// Builds a scene to measure the arm and drops it again. Code that also paints calls PlanWithScene
// itself and keeps the scene, which saves building it a second time.
ArmPreviewPlan PlanArmPreview(QSize size, const ArmModel& arm, const MasterdataPreviewOptions& options)
{
    const QSize area(std::max(size.width(), 1), std::max(size.height(), 1));
    const LayoutResult result = EmptyResultFor(arm);
    const Scene3dData data{result, {}, &arm};
    Scene3d scene;
    return PlanWithScene(area, arm, options, data, scene);
}

namespace {

// The rectangle of the box's corners also holds a round mold, whose cylinder lies inside the box.
QRectF CornerBounds(const MoldPreviewGeometry& g)
{
    QPolygonF corners;
    for (const QPointF& p : g.corners)
        corners << p;
    return corners.boundingRect();
}

QRectF MoldDrawingBounds(const MoldPreviewGeometry& g)
{
    QRectF bounds = CornerBounds(g);
    for (const DimensionLine& line : g.dimensions)
        bounds = bounds.united(QRectF(line.from, line.to).normalized().adjusted(-0.5, -0.5, 0.5, 0.5));
    return bounds;
}

}  // namespace

MoldPreviewGeometry BuildMoldPreview(QSize size, const MoldRecord& mold,
                                     const MasterdataPreviewOptions& options)
{
    const QString caption = MoldPreviewCaption(mold, options.unit);
    // The first try uses the fitted view, with the height line at its usual distance to the left.
    MoldPreviewGeometry g = MoldGeometryAt(size, mold, options, 1.0, QPointF(), false);
    const std::size_t n = g.dimensions.size();
    for (const DimensionLine& line : g.dimensions)
        g.texts.push_back(line.text);
    g.leaders.assign(n, QLineF());
    // The labels keep off the box as well as the title and the caption.
    const QRectF keepClear[] = {CentredTextArea(size, 21, mold.name),
                                CentredTextArea(size, size.height() - 28, caption), CornerBounds(g)};
    g.labels = PlaceDimensionLabels(g.dimensions, size, keepClear);
    if (SitWell(size, g.dimensions, g.labels, keepClear, MoldDrawingBounds(g)))
        return g;

    // For labels set apart the drawing is measured again with the height line close to the box. At
    // its usual distance the line would widen the drawing and cost zoom.
    const MoldPreviewGeometry near = MoldGeometryAt(size, mold, options, 1.0, QPointF(), true);
    // In the order in which MoldGeometryAt pushes its lines. The loop runs to the number of
    // dimensions, so the height is not read into a label when that line is missing.
    const Length values[] = {mold.length, mold.width, mold.height};
    std::vector<QString> shortTexts;
    std::vector<QSizeF> full, compact;
    for (std::size_t i = 0; i < n; ++i) {
        shortTexts.push_back(FormatDisplayLength(values[i], options.unit));
        full.push_back(DimensionLabelBox(near.dimensions[i], QPointF()).size());
        compact.push_back(CompactLabelBox(shortTexts.back(), QPointF()).size());
    }
    const QRectF drawing = MoldDrawingBounds(near);
    const QRectF area = ApartArea(size);
    const QPointF centre(near.frame.view.centreX, near.frame.view.centreY);
    const ApartLayout whole = Closer(SetApart(area, centre, drawing, near.dimensions, full, false),
                                     SetApart(area, centre, drawing, near.dimensions, full, true));
    const ApartLayout small = Closer(SetApart(area, centre, drawing, near.dimensions, compact, false),
                                     SetApart(area, centre, drawing, near.dimensions, compact, true));
    const bool wholeTexts = whole.zoom >= kNearlyAsLarge * small.zoom;
    const ApartLayout& apart = wholeTexts ? whole : small;
    if (apart.zoom >= 0.6 && apart.zoom * std::max(drawing.width(), drawing.height()) >= 48) {
        // The geometry is built again at the chosen zoom and shift, with the height line beside
        // the box as in the measured drawing; otherwise the lines would not lie where the bands
        // expect them.
        MoldPreviewGeometry moved = MoldGeometryAt(size, mold, options, apart.zoom, apart.shift, true);
        moved.texts = wholeTexts ? g.texts : shortTexts;
        moved.labels = apart.boxes;
        moved.leaders = LeadersTo(moved.dimensions, moved.labels);
        moved.setApart = true;
        moved.compact = !wholeTexts;
        moved.fontPixels = wholeTexts ? 10.5 : kCompactFont;
        return moved;
    }
    // Too small to set them apart: the values where they meet no line and leave the box in sight.
    g.texts = shortTexts;
    // This goes on with the first geometry, still at the fitted view. Its dimensions keep the full
    // texts, which the tooltip then shows.
    g.compact = true;
    g.fontPixels = kCompactFont;
    g.labels = CompactLabelsAnywhere(size, g.dimensions, g.texts, keepClear);
    return g;
}

// Paints the arm and its dimension lines on white, without title, caption, labels or leaders. The
// plan is still made with the labels in mind, so the drawing has the same zoom and place as in the
// complete preview.
void DrawArmPreviewDrawing(QPainter& painter, QSize size, const ArmModel& arm,
                           const MasterdataPreviewOptions& options)
{
    const QSize area(std::max(size.width(), 1), std::max(size.height(), 1));
    Canvas canvas(painter);
    canvas.Clear(QRectF(QPointF(0, 0), QSizeF(area)), kBackground);
    const LayoutResult result = EmptyResultFor(arm);
    const Scene3dData data{result, {}, &arm};
    Scene3d scene;
    const ArmPreviewPlan plan = PlanWithScene(area, arm, options, data, scene);
    DrawArmDrawing(canvas, plan, scene, data);
}

// Gives an empty text when the picture already shows everything in full; otherwise the title, each
// dimension with its caption and the bottom caption, one to a line. The size has to be that of the
// painted pane, because the plan is repeated from it.
QString MasterdataPreviewToolTip(QSize size, const MasterdataPreviewData& data,
                                 const MasterdataPreviewOptions& options)
{
    const QSize area(std::max(size.width(), 1), std::max(size.height(), 1));
    // A text shown smaller than its font, or cut.
    const auto cut = [&area](const QString& text) { return EstimateTextWidth(text) > area.width() - 32; };
    const auto joined = [](const QString& title, std::span<const DimensionLine> lines,
                           const QString& caption) {
        QStringList tip{title};
        for (const DimensionLine& line : lines)
            tip << line.text;
        tip << caption;
        return tip.join(QLatin1Char('\n'));
    };
    // An empty box is how the placement marks a label it found no room for.
    const auto leftOut = [](std::span<const QRectF> boxes) {
        return std::any_of(boxes.begin(), boxes.end(), [](const QRectF& box) { return box.isEmpty(); });
    };
    if (data.subject == PreviewSubject::Molds) {
        if (data.selected < 0 || static_cast<std::size_t>(data.selected) >= data.molds.size())
            return QString();
        const MoldRecord& mold = data.molds[static_cast<std::size_t>(data.selected)];
        const QString caption = MoldPreviewCaption(mold, options.unit);
        const MoldPreviewGeometry g = BuildMoldPreview(area, mold, options);
        // A compact preview shows values without their captions, so it needs the tooltip even when
        // each label found a place. Labels merely set apart with full texts do not.
        if (!g.compact && !leftOut(g.labels) && !cut(mold.name) && !cut(caption))
            return QString();
        return joined(mold.name, g.dimensions, caption);
    }
    if (data.selected < 0 || static_cast<std::size_t>(data.selected) >= data.arms.size())
        return QString();
    const ArmModel& arm = data.arms[static_cast<std::size_t>(data.selected)];
    const QString title = FormatArmDisplayText(arm, options.language);
    const QString caption = ArmPreviewCaption(arm, options);
    const ArmPreviewPlan plan = PlanArmPreview(area, arm, options);
    if (!plan.compact && !leftOut(plan.boxes) && !cut(title) && !cut(caption))
        return QString();
    return joined(title, plan.lines, caption);
}

// Draws the same label as DrawLabelIn with corners of 5 px and the 10.5 px font, always with the
// line's own full text.
void DrawDimensionLabel(Canvas& canvas, const DimensionLine& line, const QRectF& box)
{
    canvas.SetOpacity(1);
    canvas.SetStroke(line.colour);
    canvas.SetFill(0xF8FFFFFF);
    canvas.FillRoundRect(box, 5);
    canvas.SetStrokeThickness(1);
    canvas.DrawRoundRect(box, 5);
    canvas.SetFill(line.colour);
    canvas.SetFontSize(10.5);
    canvas.FillTextWithin(box.adjusted(4, 0, -4, 0), line.text, TextAlign::Center, TextAlign::Center,
                          kSmallestText);
}

QRectF DimensionLabelBox(const DimensionLine& line, QPointF centre)
{
    // The width is the estimate plus 18 px, held between 78 and 190: an estimate of 100 gives 118,
    // 40 gives 78 and 250 gives 190, where the text has to shrink to fit.
    const double w = std::min(std::max(EstimateTextWidth(line.text) + 18.0, 78.0), 190.0);
    return QRectF(QPointF(centre.x() - w / 2, centre.y() - 11), QPointF(centre.x() + w / 2, centre.y() + 11));
}

namespace {

// The box moved into the area, and narrowed to it where it is wider (its text then shrinks).
QRectF KeptInside(QRectF box, const QRectF& area)
{
    if (!(area.width() > 0) || !(area.height() > 0))
        return box;
    // Narrowing has to come before moving: std::clamp needs its lower limit not above its upper
    // one, which holds once the box is no larger than the area.
    if (box.width() > area.width())
        box.setWidth(std::max(0.0, area.width()));
    if (box.height() > area.height())
        box.setHeight(std::max(0.0, area.height()));
    box.moveLeft(std::clamp(box.left(), area.left(), area.right() - box.width()));
    box.moveTop(std::clamp(box.top(), area.top(), area.bottom() - box.height()));
    return box;
}

}  // namespace

// Places the labels one after another and returns one box for each line, in the same order. An
// earlier label is never moved again, so the order of the lines decides who gets the better place.
std::vector<QRectF> PlaceDimensionLabels(std::span<const DimensionLine> lines, QSize pane,
                                         std::span<const QRectF> keepClear)
{
    const QRectF whole(QPointF(0, 0), QSizeF(pane));
    const QRectF inside = whole.adjusted(2, 2, -2, -2);
    std::vector<QRectF> placed;
    placed.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const DimensionLine& line = lines[i];
        // Staying in the pane and off the labels already placed is required at each level. Level 2
        // adds the areas to keep clear, level 3 also the dimension lines, this label's own among
        // them.
        const auto fits = [&](const QRectF& box, int strictness) {
            if (!inside.contains(box))
                return false;
            for (const QRectF& other : placed)
                if (other.intersects(box))
                    return false;
            if (strictness >= 2)
                for (const QRectF& area : keepClear)
                    if (area.intersects(box))
                        return false;
            if (strictness >= 3)
                for (const DimensionLine& other : lines)
                    if (DimensionLineMeets(other, box))
                        return false;
            return true;
        };
        const std::vector<QPointF> centres = LabelCentres(line, whole);
        QRectF chosen = DimensionLabelBox(line, centres.front());
        bool found = false;
        // The whole list of centres is tried at one level before the rules are relaxed, so a clear
        // place far away is preferred to a near one that lies on a line.
        for (int strictness = 3; strictness >= 1 && !found; --strictness) {
            for (const QPointF& centre : centres) {
                const QRectF box = DimensionLabelBox(line, centre);
                if (fits(box, strictness)) {
                    chosen = box;
                    found = true;
                    break;
                }
            }
        }
        // With no place even at the loosest level, the usual box is pushed into the pane and may
        // then overlap another label.
        if (!found)
            chosen = KeptInside(chosen, inside);
        placed.push_back(chosen);
    }
    return placed;
}
