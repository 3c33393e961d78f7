#include "drawing/Scene3dLayers.h"

#include "model/StableSort.h"

#include "drawing/Canvas.h"
#include "drawing/SpiderVisuals.h"

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <span>

namespace {

constexpr Argb kVisualOutline = 0xFF4682B4;
constexpr Argb kSpokeColour = 0x5599AAB5;
constexpr double kVisualOpacity = 0.36;

std::span<const QPointF> Points(const QPolygonF& polygon)
{
    return {polygon.constData(), static_cast<std::size_t>(polygon.size())};
}

}  // namespace

std::vector<Face3d> MergeFaceGroups(const std::vector<FaceGroup3d>& groups)
{
    std::size_t total = 0;
    for (const FaceGroup3d& group : groups)
        total += group.faces.size();
    std::vector<Face3d> faces;
    faces.reserve(total);
    for (const FaceGroup3d& group : groups)
        faces.insert(faces.end(), group.faces.begin(), group.faces.end());
    SortFacesByDepth(faces);
    return faces;
}

void PaintFaceList(Canvas& canvas, const std::vector<Face3d>& faces)
{
    canvas.SetOpacity(1.0);
    for (const Face3d& face : faces) {
        if (face.facesAway)
            continue;
        canvas.SetFill(face.fill);
        canvas.SetStroke(face.stroke);
        canvas.SetStrokeThickness(face.thickness);
        canvas.FillAndDrawPolygon(Points(face.polygon));
    }
}

void DrawEllipseList(Canvas& canvas, const std::vector<CornerMarker3d>& markers)
{
    std::vector<CornerMarker3d> sorted = markers;
    StableMergeSort(sorted,
                    [](const CornerMarker3d& a, const CornerMarker3d& b) { return a.depth < b.depth; });
    canvas.SetOpacity(1.0);
    canvas.SetStrokeThickness(1.2);
    for (const CornerMarker3d& marker : sorted) {
        const QRectF dot(marker.centre.x() - 4.0, marker.centre.y() - 4.0, 8.0, 8.0);
        canvas.SetFill(marker.fill);
        canvas.SetStroke(marker.stroke);
        canvas.FillEllipse(dot);
        canvas.DrawEllipse(dot);
    }
}

void PaintWireLine(Canvas& canvas, const WireLine3d& line)
{
    if (line.points.size() < 2)
        return;
    // Separate segments, as the wireframe is specified; Qt also strokes many short segments far
    // faster than one long outline of a wide pen.
    std::vector<QLineF> segments;
    segments.reserve(static_cast<std::size_t>(line.points.size()));
    for (qsizetype i = 1; i < line.points.size(); ++i)
        segments.emplace_back(line.points[i - 1], line.points[i]);
    if (line.closed)
        segments.emplace_back(line.points.back(), line.points.front());
    canvas.SetOpacity(1.0);
    canvas.SetStroke(line.colour);
    canvas.SetStrokeThickness(line.thickness);
    canvas.DrawLines(segments);
}

namespace {

// A picture on a disc is a transformed image draw, clipped for a user's picture, and Qt's raster
// engine splits such a draw over its global thread pool: on a busy machine the hand-offs cost more
// than the split saves. So the last few are kept as device-pixel images, each made once on one
// pool thread: a repaint of the same view is one blit, and a turning frame one draw on one core
// and a blit.
struct KeptDiscPicture {
    qint64 visualKey = 0;
    QTransform imageToDevice;
    QPainterPath cut;  // in device pixels; empty for a picture painted whole
    QRect bounds;  // device pixels the image covers
    QImage image;  // premultiplied, transparent around the picture
};

QImage RenderDiscPicture(const QImage& visual, const QTransform& imageToDevice, const QPainterPath& cut,
                         const QRect& bounds, qreal dpr)
{
    QImage image(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.translate(-bounds.topLeft());
        if (!cut.isEmpty())
            painter.setClipPath(cut);
        painter.setTransform(imageToDevice, true);
        painter.drawImage(QRectF(0.0, 0.0, visual.width(), visual.height()), visual);
    }
    image.setDevicePixelRatio(dpr);
    return image;
}

// A copy of the kept image (shared, not copied pixel by pixel): two panes may be painted on two
// threads at once, and the list changes under the other's hands.
QImage KeptDiscPictureFor(const QImage& visual, const QTransform& imageToDevice, const QPainterPath& cut,
                          const QRect& bounds, qreal dpr)
{
    constexpr std::size_t kKept = 4;  // both discs of a pane, and another pane's
    static std::vector<KeptDiscPicture> kept;
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const qint64 visualKey = visual.cacheKey();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const KeptDiscPicture& k = kept[i];
        if (k.visualKey == visualKey && k.imageToDevice == imageToDevice && k.bounds == bounds && k.cut == cut
            && k.image.devicePixelRatio() == dpr) {
            std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i),
                        kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return kept.front().image;
        }
    }
    if (kept.size() == kKept)
        kept.pop_back();
    kept.insert(kept.begin(), KeptDiscPicture{visualKey, imageToDevice, cut, bounds, QImage()});
    RunOnOnePoolThread(
        [&] { kept.front().image = RenderDiscPicture(visual, imageToDevice, cut, bounds, dpr); });
    return kept.front().image;
}

// Blits the kept picture; false where the painter's own transform turns or scales, which a kept
// image could not follow pixel for pixel.
bool DrawKeptDiscPicture(Canvas& canvas, const QImage& visual, const QTransform& imageToLogical,
                         const QPainterPath& cutLogical, const QSizeF& pane)
{
    QPainter& painter = canvas.Painter();
    const QPaintDevice* device = painter.device();
    const qreal dpr = device ? device->devicePixelRatio() : 1.0;
    if (!PainterBlitsPixelForPixel(painter))
        return false;
    const QTransform logicalToDevice = PainterPixels(painter);
    const QTransform imageToDevice = imageToLogical * logicalToDevice;
    QRectF covered = imageToDevice.mapRect(QRectF(0.0, 0.0, visual.width(), visual.height()));
    if (!cutLogical.isEmpty())
        covered &= logicalToDevice.map(cutLogical).boundingRect();
    const QSizeF within = pane.isEmpty() ? QSizeF(device->width(), device->height()) : pane;
    covered &= logicalToDevice.mapRect(QRectF(QPointF(0.0, 0.0), within));
    const QRect bounds = covered.toAlignedRect();
    if (bounds.isEmpty())
        return true;
    const QImage image = KeptDiscPictureFor(
        visual, imageToDevice, cutLogical.isEmpty() ? QPainterPath() : logicalToDevice.map(cutLogical),
        bounds, dpr);
    painter.save();
    painter.resetTransform();
    // Pixel for pixel: with smooth scaling on, Qt takes its slower road, split over its threads.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setOpacity(kVisualOpacity);
    painter.drawImage(QPointF(bounds.topLeft()) / dpr, image);
    painter.restore();
    return true;
}

}  // namespace

void DrawVisualOnDisc3d(Canvas& canvas, const SceneFrame3d& frame, const QImage* visual, double r, double z,
                        const QSizeF& pane)
{
    if (!visual)
        return;
    const double w = visual->width();
    const double h = visual->height();
    const QPolygonF disc = ProjectCircle3d(frame, r, z, 40);
    if (w > 0.0 && h > 0.0) {
        const QPointF a = ProjectPoint3d(frame, {-r, -r, z});
        const QPointF u = ProjectPoint3d(frame, {r, -r, z}) - a;
        const QPointF v = ProjectPoint3d(frame, {-r, r, z}) - a;
        if (std::fabs(u.x() * v.y() - u.y() * v.x()) > 0.25) {
            // A user's square picture is cut to the disc, so its corners never show beside the spider.
            QPainterPath inside;
            if (IsUserSpiderVisual(visual)) {
                inside.addPolygon(disc);
                inside.closeSubpath();
            }
            // Image pixel (i, j) lands on the model point (-R + 2R i / w, -R + 2R j / h, z).
            const QTransform imageToLogical(u.x() / w, u.y() / w, v.x() / h, v.y() / h, a.x(), a.y());
            if (!DrawKeptDiscPicture(canvas, *visual, imageToLogical, inside, pane)) {
                const ScopedCanvasClip clip(canvas, inside);
                canvas.Painter().setTransform(imageToLogical, true);
                canvas.SetOpacity(kVisualOpacity);
                canvas.DrawImage(QRectF(0.0, 0.0, w, h), *visual);
                canvas.SetOpacity(1.0);
            }
        }
    }
    WireLine3d outline;
    outline.points = disc;
    outline.closed = true;
    outline.colour = kVisualOutline;
    outline.thickness = 1.2f;
    PaintWireLine(canvas, outline);
}

void PaintDiscFacesWithVisual(Canvas& canvas, const SceneFrame3d& frame, const DiscLayer3d& layer,
                              const Face3d& discFace, bool hasDiscFace, const std::vector<Face3d>& upperDisc,
                              const std::vector<Face3d>& lowerDisc)
{
    if (hasDiscFace) {
        PaintFaceList(canvas, {discFace});
        const double z =
            frame.viewFromAbove
                ? SpiderBaseZ(SpiderSide::Upper, *layer.arm, layer.centreDeadHeight)
                : MoldFarZ(SpiderSide::Upper, *layer.arm, layer.centreDeadHeight, layer.thickness);
        DrawVisualOnDisc3d(canvas, frame, layer.visual, layer.radius, z, layer.pane);
    }
    PaintFaceList(canvas, upperDisc);
    PaintFaceList(canvas, lowerDisc);
}

void PaintLowerSpiderLayer(Canvas& canvas, const SceneFrame3d& frame, const DiscLayer3d& layer,
                           const std::vector<Face3d>& lowerDisc)
{
    PaintFaceList(canvas, lowerDisc);
    const double z = frame.viewFromAbove
                         ? MoldFarZ(SpiderSide::Lower, *layer.arm, layer.centreDeadHeight, layer.thickness)
                         : SpiderBaseZ(SpiderSide::Lower, *layer.arm, layer.centreDeadHeight);
    DrawVisualOnDisc3d(canvas, frame, layer.visual, layer.radius, z, layer.pane);
}

void PaintUpperSpiderLayer(Canvas& canvas, const SceneFrame3d& frame, const DiscLayer3d& layer,
                           const std::vector<Face3d>& upperDisc)
{
    PaintFaceList(canvas, upperDisc);
    const double z = frame.viewFromAbove
                         ? SpiderBaseZ(SpiderSide::Upper, *layer.arm, layer.centreDeadHeight)
                         : MoldFarZ(SpiderSide::Upper, *layer.arm, layer.centreDeadHeight, layer.thickness);
    DrawVisualOnDisc3d(canvas, frame, layer.visual, layer.radius, z, layer.pane);
}

void PaintSpiderLayersInViewOrder(Canvas& canvas, const SceneFrame3d& frame, const DiscLayer3d& layer,
                                  const std::vector<Face3d>& upperDisc, const std::vector<Face3d>& lowerDisc,
                                  const std::vector<Face3d>& structure)
{
    if (frame.viewFromAbove) {
        PaintLowerSpiderLayer(canvas, frame, layer, lowerDisc);
        PaintFaceList(canvas, structure);
        PaintUpperSpiderLayer(canvas, frame, layer, upperDisc);
    } else {
        PaintUpperSpiderLayer(canvas, frame, layer, upperDisc);
        PaintFaceList(canvas, structure);
        PaintLowerSpiderLayer(canvas, frame, layer, lowerDisc);
    }
}

std::optional<WireLine3d> MakeRing3d(const SceneFrame3d& frame, const OffsetArmEnvelope& env, double h,
                                     Argb colour, float thickness)
{
    const double w = EnvelopeHalfWidthAtHeight(env, h);
    if (!(w > 1.0))
        return std::nullopt;
    WireLine3d ring;
    ring.points = ProjectCircle3d(frame, w, EnvelopeZFromHeight(env, h), 56);
    ring.closed = true;
    ring.colour = colour;
    ring.thickness = thickness;
    return ring;
}

WireLine3d MakeSpoke3d(const SceneFrame3d& frame, const OffsetArmEnvelope& env, double top, double azimuth)
{
    const double ca = std::cos(azimuth);
    const double sa = std::sin(azimuth);
    WireLine3d spoke;
    spoke.points.reserve(49);
    for (int c = 0; c <= 48; ++c) {
        const double h = c * top / 48.0;
        const double w = EnvelopeHalfWidthAtHeight(env, h);
        const double z = EnvelopeZFromHeight(env, h);
        spoke.points.append(w <= 1.0 ? ProjectPoint3d(frame, {0.0, 0.0, z})
                                     : ProjectPoint3d(frame, {w * ca, w * sa, z}));
    }
    spoke.colour = kSpokeColour;
    spoke.thickness = 1.0f;
    return spoke;
}

void DrawRing3d(Canvas& canvas, const SceneFrame3d& frame, const OffsetArmEnvelope& env, double h,
                Argb colour, float thickness)
{
    if (const std::optional<WireLine3d> ring = MakeRing3d(frame, env, h, colour, thickness))
        PaintWireLine(canvas, *ring);
}

void DrawSpokes3d(Canvas& canvas, const SceneFrame3d& frame, const OffsetArmEnvelope& env, double top,
                  double azimuth)
{
    PaintWireLine(canvas, MakeSpoke3d(frame, env, top, azimuth));
}
