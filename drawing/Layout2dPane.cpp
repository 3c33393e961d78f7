#include "drawing/Layout2dPane.h"

#include "drawing/Canvas.h"
#include "drawing/DrawingTexts.h"
#include "drawing/SpiderVisuals.h"
#include "model/ArmGeometry.h"
#include "model/LabelSpacing.h"
#include "model/Pane2dGeometry.h"

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPaintDevice>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <vector>

namespace {

constexpr std::uint32_t kBackground = 0xFFFFFFFF;
constexpr std::uint32_t kMessageText = 0xFF696969;
constexpr std::uint32_t kDiscFill = 0xFFF2F8FC;
constexpr std::uint32_t kDiscStroke = 0xFF4682B4;
constexpr std::uint32_t kCrossStroke = 0xFFB0C4DE;
constexpr std::uint32_t kClearanceStroke = 0xD8E87600;
constexpr std::uint32_t kSelectionStroke = 0xFFF9A800;
constexpr std::uint32_t kGravityStroke = 0xFFDC143C;
constexpr std::uint32_t kLabelText = 0xFF000000;
constexpr double kVisualOpacity = 0.42;
constexpr double kDashLength = 7.0;
constexpr double kDashPitch = 12.0;
// Shapes reaching further than this beyond the pane are clipped before drawing, so the
// rasteriser never sees huge coordinates; strokes on the cut edges stay outside the pane.
constexpr double kClipMargin = 16.0;
// A dashed outline never emits more dashes than this, whatever its size.
constexpr std::int64_t kMaxDashesPerOutline = 4096;

// The canvas with a count of what was emitted.
struct PaneCanvas {
    Canvas canvas;
    QRectF pane;  // (0, 0, W, H)
    QRectF clip;  // the pane grown by kClipMargin
    std::int64_t primitives = 0;
};

void PaintMessage(PaneCanvas& pc, const QString& text)
{
    pc.canvas.Clear(pc.pane, kBackground);
    pc.canvas.SetFill(kMessageText);
    pc.canvas.FillText(pc.pane, text, TextAlign::Center, TextAlign::Center, TextWrap::None);
    pc.primitives += 2;
}

void PaintActiveFrame(PaneCanvas& pc)
{
    pc.canvas.SetStroke(kSelectionStroke);
    pc.canvas.SetStrokeThickness(3);
    pc.canvas.DrawRect(QRectF(QPointF(1.5, 1.5), QPointF(pc.pane.width() - 1.5, pc.pane.height() - 1.5)));
    ++pc.primitives;
}

bool Reaches(const PaneCanvas& pc, const QRectF& shape)
{
    return shape.right() >= pc.clip.left() && shape.left() <= pc.clip.right()
           && shape.bottom() >= pc.clip.top() && shape.top() <= pc.clip.bottom();
}

bool Huge(const PaneCanvas& pc, const QRectF& shape)
{
    return !pc.clip.contains(shape);
}

// A rectangle or an ellipse, filled and then outlined, cut to the clip area when it is larger.
void FillAndOutline(PaneCanvas& pc, const QRectF& shape, bool round)
{
    if (!Reaches(pc, shape))
        return;
    if (!Huge(pc, shape)) {
        if (round)
            pc.canvas.FillAndDrawEllipse(shape);
        else
            pc.canvas.FillAndDrawRect(shape);
        pc.primitives += 2;
        return;
    }
    if (!round) {
        pc.canvas.FillAndDrawRect(shape.intersected(pc.clip));
        pc.primitives += 2;
        return;
    }
    // A huge ellipse: its part inside the clip area as a polygon.
    QPainterPath ellipse;
    ellipse.addEllipse(shape);
    QPainterPath area;
    area.addRect(pc.clip);
    const QPolygonF cut = ellipse.intersected(area).toFillPolygon();
    const std::span<const QPointF> points(cut.constData(), static_cast<std::size_t>(cut.size()));
    pc.canvas.FillPolygon(points);
    pc.canvas.DrawPolygon(points);
    pc.primitives += 2;
}

// Dashes along one straight edge from its start, restarting the pattern at the start; only
// the dashes that reach the clip area are emitted.
void AddEdgeDashes(const PaneCanvas& pc, QPointF from, QPointF to, std::vector<QLineF>& dashes)
{
    const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
    if (!(length > 0.1) || !std::isfinite(length))
        return;
    const double ux = (to.x() - from.x()) / length;
    const double uy = (to.y() - from.y()) / length;
    // The part of the edge inside the clip area, as distances from the start (edges are
    // horizontal or vertical, so each axis bounds the distance on its own).
    double lo = 0.0;
    double hi = length;
    const auto bound = [&](double start, double step, double min, double max) {
        if (step == 0.0) {
            if (start < min || start > max)
                hi = -1.0;
            return;
        }
        double a = (min - start) / step;
        double b = (max - start) / step;
        if (a > b)
            std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    };
    bound(from.x(), ux, pc.clip.left(), pc.clip.right());
    bound(from.y(), uy, pc.clip.top(), pc.clip.bottom());
    if (hi < lo)
        return;
    const auto first = static_cast<std::int64_t>(std::max(0.0, std::floor((lo - kDashLength) / kDashPitch)));
    for (std::int64_t k = first; k < first + kMaxDashesPerOutline; ++k) {
        const double t = static_cast<double>(k) * kDashPitch;
        if (t >= length || t > hi)
            break;
        const double end = std::min(length, t + kDashLength);
        dashes.emplace_back(from.x() + ux * t, from.y() + uy * t, from.x() + ux * end, from.y() + uy * end);
    }
}

// Angle intervals (radians, within [0, 2 pi)) where cos lies in [lo, hi].
std::vector<std::pair<double, double>> CosineWindow(double lo, double hi)
{
    constexpr double pi = std::numbers::pi;
    if (lo > 1.0 || hi < -1.0)
        return {};
    const double a = std::acos(std::clamp(hi, -1.0, 1.0));  // smallest angle
    const double b = std::acos(std::clamp(lo, -1.0, 1.0));  // largest angle
    return {{a, b}, {2 * pi - b, 2 * pi - a}};
}

// The same for sin, by sin t = cos(t - pi/2).
std::vector<std::pair<double, double>> SineWindow(double lo, double hi)
{
    constexpr double pi = std::numbers::pi;
    std::vector<std::pair<double, double>> out;
    for (auto [a, b] : CosineWindow(lo, hi)) {
        a += pi / 2;
        b += pi / 2;
        if (b <= 2 * pi) {
            out.emplace_back(a, b);
        } else if (a >= 2 * pi) {
            out.emplace_back(a - 2 * pi, b - 2 * pi);
        } else {
            out.emplace_back(a, 2 * pi);
            out.emplace_back(0.0, b - 2 * pi);
        }
    }
    return out;
}

// Dashes of an ellipse outline: dash j runs from angle j a to j a + a 7/12. Only the angles
// whose points lie in the clip area are walked.
void AddEllipseDashes(const PaneCanvas& pc, QPointF centre, double rx, double ry, std::vector<QLineF>& dashes)
{
    constexpr double pi = std::numbers::pi;
    const double mean = std::max(1.0, (rx + ry) / 2);
    const double count = std::max(12.0, std::round(mean * 2 * pi / kDashPitch));
    if (!std::isfinite(count) || !(rx > 0) || !(ry > 0))
        return;
    const double step = 2 * pi / count;
    const auto point = [&](double t) {
        return QPointF(centre.x() + std::cos(t) * rx, centre.y() + std::sin(t) * ry);
    };
    const auto addDash = [&](std::int64_t j) {
        const double t = static_cast<double>(j) * step;
        dashes.emplace_back(point(t), point(t + step * 7.0 / 12.0));
    };
    const auto total = static_cast<std::int64_t>(count);
    if (total <= kMaxDashesPerOutline) {
        for (std::int64_t j = 0; j < total; ++j)
            addDash(j);
        return;
    }
    const auto cosines =
        CosineWindow((pc.clip.left() - centre.x()) / rx, (pc.clip.right() - centre.x()) / rx);
    const auto sines = SineWindow((pc.clip.top() - centre.y()) / ry, (pc.clip.bottom() - centre.y()) / ry);
    std::int64_t emitted = 0;
    for (const auto& [ca, cb] : cosines) {
        for (const auto& [sa, sb] : sines) {
            const double a = std::max(ca, sa);
            const double b = std::min(cb, sb);
            if (b < a)
                continue;
            const auto first = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(a / step)) - 1);
            const auto last =
                std::min<std::int64_t>(total - 1, static_cast<std::int64_t>(std::ceil(b / step)));
            for (std::int64_t j = first; j <= last && emitted < kMaxDashesPerOutline; ++j, ++emitted)
                addDash(j);
        }
    }
}

void PaintClearanceOutline(PaneCanvas& pc, const QRectF& body, bool round, double halfClearance,
                           bool selected)
{
    const QRectF grown = body.adjusted(-halfClearance, -halfClearance, halfClearance, halfClearance);
    if (!Reaches(pc, grown))
        return;
    std::vector<QLineF> dashes;
    if (round) {
        AddEllipseDashes(pc, grown.center(), grown.width() / 2, grown.height() / 2, dashes);
    } else {
        AddEdgeDashes(pc, grown.topLeft(), grown.topRight(), dashes);
        AddEdgeDashes(pc, grown.topRight(), grown.bottomRight(), dashes);
        AddEdgeDashes(pc, grown.bottomRight(), grown.bottomLeft(), dashes);
        AddEdgeDashes(pc, grown.bottomLeft(), grown.topLeft(), dashes);
    }
    pc.canvas.SetStroke(kClearanceStroke);
    pc.canvas.SetStrokeThickness(selected ? 2.0 : 1.4);
    pc.canvas.DrawLines(dashes);
    pc.primitives += static_cast<std::int64_t>(dashes.size());
}

}  // namespace

QString Pane2dCopyLabel(const MoldRecord& mold, const PlacedMold& copy, LengthUnit unit)
{
    // Screen y grows downwards, so the label shows y with its sign inverted.
    const Length flippedY =
        copy.y == std::numeric_limits<Length>::min() ? std::numeric_limits<Length>::max() : -copy.y;
    const std::uint32_t decimals = DisplayDecimals(unit);
    return mold.name + QStringLiteral("\n(") + FormatLengthText(copy.x, unit, decimals, true)
           + QStringLiteral(", ") + FormatLengthText(flippedY, unit, decimals, true) + QStringLiteral(")");
}

namespace {

// One way to print a copy's label: the text, the box it is centred in and whether it wraps there.
struct LabelChoice {
    QString text;
    QRectF box;
    TextWrap wrap = TextWrap::Word;
};

// A copy's label, best first: the full label word-wrapped in the body shrunk by 4 pixels where it
// fits there; else the full label unwrapped at the body's visible centre; else the mold's name alone
// there. Each is taken only where it prints over no label taken before.
struct CopyLabel {
    std::size_t copy = 0;
    std::vector<LabelChoice> choices;
};

std::vector<LabelChoice> LabelChoices(const PaneCanvas& pc, const QRectF& body, const QString& full,
                                      const QString& name)
{
    std::vector<LabelChoice> choices;
    const QRectF box = body.adjusted(4, 4, -4, -4);
    if (box.width() > 0 && box.height() > 0 && pc.clip.contains(box)) {
        const QRectF area =
            pc.canvas.TextArea(box, full, TextAlign::Center, TextAlign::Center, TextWrap::Word);
        // Wrapped into a column narrower than its words, a label breaks mid-word and spills anyway.
        if (box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(area))
            choices.push_back({full, box, TextWrap::Word});
    }
    const QRectF visible = body.intersected(pc.clip);
    const QPointF c = visible.isValid() ? visible.center() : body.center();
    const QRectF centre(c - QPointF(1, 1), c + QPointF(1, 1));
    choices.push_back({full, centre, TextWrap::None});
    choices.push_back({name, centre, TextWrap::None});
    return choices;
}

std::vector<CopyLabel> CollectLabels(PaneCanvas& pc, const Pane2dGeometry& g, const Layout2dPaneData& data,
                                     const Layout2dPaneOptions& options,
                                     const std::vector<PlacedMold>& copies)
{
    pc.canvas.SetFontSize(10);
    std::vector<CopyLabel> labels;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const PlacedMold& copy = copies[i];
        if (copy.moldIndex < 0 || static_cast<std::size_t>(copy.moldIndex) >= data.molds.size())
            continue;
        const QRectF body = g.FootprintBox(copy);
        if (!pc.pane.intersects(body.adjusted(-200, -40, 200, 40)))
            continue;
        const MoldRecord& mold = data.molds[static_cast<std::size_t>(copy.moldIndex)];
        labels.push_back({i, LabelChoices(pc, body, Pane2dCopyLabel(mold, copy, options.unit), mold.name)});
    }
    return labels;
}

// The labels to print, each with the text it prints in and where its lines lie; none over another.
std::vector<Pane2dLabel> ChooseLabels(PaneCanvas& pc, const std::vector<CopyLabel>& labels,
                                      std::int32_t selected)
{
    pc.canvas.SetFontSize(10);
    std::vector<std::vector<QRectF>> areas;
    areas.reserve(labels.size());
    std::vector<std::size_t> order;
    order.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const CopyLabel& label = labels[i];
        std::vector<QRectF> choiceAreas;
        for (const LabelChoice& choice : label.choices)
            choiceAreas.push_back(pc.canvas.TextArea(choice.box, choice.text, TextAlign::Center,
                                                     TextAlign::Center, choice.wrap));
        areas.push_back(std::move(choiceAreas));
        // The selected copy's label is the one the user looks at: it chooses first.
        if (selected >= 0 && label.copy == static_cast<std::size_t>(selected))
            order.insert(order.begin(), i);
        else
            order.push_back(i);
    }
    const std::vector<std::int32_t> chosen = SpaceLabels(areas, order);
    std::vector<Pane2dLabel> printed;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (chosen[i] < 0)
            continue;
        const auto k = static_cast<std::size_t>(chosen[i]);
        const LabelChoice& choice = labels[i].choices[k];
        printed.push_back(
            {labels[i].copy, choice.box, areas[i][k], choice.text, choice.wrap == TextWrap::Word});
    }
    return printed;
}

void PaintLabels(PaneCanvas& pc, const std::vector<Pane2dLabel>& labels)
{
    pc.canvas.SetFill(kLabelText);
    pc.canvas.SetFontSize(10);
    for (const Pane2dLabel& label : labels) {
        pc.canvas.FillText(label.box, label.text, TextAlign::Center, TextAlign::Center,
                           label.wrapped ? TextWrap::Word : TextWrap::None);
        ++pc.primitives;
    }
}

// The result's evaluated clearance when it carries any clearance figure, else the rules'.
Length ClearanceToDraw(const LayoutResult& result, const Layout2dPaneOptions& options)
{
    Length d = options.rulesClearance;
    if (result.minAllowedClearance > 0 || result.targetClearance > 0 || result.solveClearance > 0)
        d = result.solveClearance;
    return std::max<Length>(d, 0);
}

void PaintCopies(PaneCanvas& pc, const Pane2dGeometry& g, const Layout2dPaneData& data,
                 const Layout2dPaneOptions& options, const std::vector<PlacedMold>& copies)
{
    const double halfClearance =
        LengthToMillimetres(ClearanceToDraw(data.result, options)) * static_cast<double>(g.scale) * 0.5;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const PlacedMold& copy = copies[i];
        const bool selected = options.active && options.selectedIndex >= 0
                              && static_cast<std::size_t>(options.selectedIndex) == i;
        const std::uint32_t base = MoldBaseColour(data.molds, copy.moldIndex);
        const QRectF body = g.FootprintBox(copy);
        pc.canvas.SetFill(0x99000000u | base);
        pc.canvas.SetStroke(GetMoldDisplayColor(data.molds, copy.moldIndex));
        pc.canvas.SetStrokeThickness(selected ? 3 : 2);
        FillAndOutline(pc, body, copy.round);
        if (halfClearance > 0.25)
            PaintClearanceOutline(pc, body, copy.round, halfClearance, selected);
        if (selected) {
            pc.canvas.SetFill(0);
            pc.canvas.SetStroke(kSelectionStroke);
            pc.canvas.SetStrokeThickness(2);
            FillAndOutline(pc, body.adjusted(-2, -2, 2, 2), copy.round);
        }
    }
    // After every body, so no later copy's fill lies over a label.
    PaintLabels(pc, ChooseLabels(pc, CollectLabels(pc, g, data, options, copies),
                                 options.active ? options.selectedIndex : -1));
}

void PaintCentreOfGravity(PaneCanvas& pc, const Pane2dGeometry& g, const LayoutResult& result)
{
    if (result.placedCount <= 0)
        return;
    const double x = g.cx + result.centerOfGravityX * g.scale;
    const double y = g.cy - result.centerOfGravityY * g.scale;
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    const QPointF p(x, y);
    if (!pc.clip.contains(p))
        return;
    pc.canvas.SetStroke(kGravityStroke);
    pc.canvas.SetStrokeThickness(2);
    pc.canvas.DrawRect(QRectF(p - QPointF(6, 6), p + QPointF(6, 6)));
    pc.canvas.DrawRect(QRectF(p - QPointF(3, 3), p + QPointF(3, 3)));
    pc.primitives += 2;
}

// The background, the disc with its picture and outline, and the cross lines.
void PaintDisc(Canvas& canvas, const QRectF& pane, const Pane2dGeometry& g, const QImage* visual)
{
    canvas.Clear(pane, kBackground);
    const QRectF disc(QPointF(g.cx - g.radius, g.cy - g.radius), QPointF(g.cx + g.radius, g.cy + g.radius));
    canvas.SetFill(kDiscFill);
    canvas.SetStroke(kDiscStroke);
    canvas.SetStrokeThickness(2);
    canvas.FillEllipse(disc);
    if (visual) {
        // A user's picture without transparent corners must not paint a square round the disc.
        QPainterPath inside;
        if (IsUserSpiderVisual(visual))
            inside.addEllipse(disc);
        const ScopedCanvasClip clip(canvas, inside);
        canvas.SetOpacity(kVisualOpacity);
        canvas.DrawImage(disc, *visual);
        canvas.SetOpacity(1.0);
    }
    canvas.DrawEllipse(disc);
    canvas.SetStroke(kCrossStroke);
    canvas.DrawLine(QPointF(g.cx - g.radius, g.cy), QPointF(g.cx + g.radius, g.cy));
    canvas.DrawLine(QPointF(g.cx, g.cy - g.radius), QPointF(g.cx, g.cy + g.radius));
}

// The disc part of a pane depends only on the pane size and the picture, and filling a large
// disc and scaling its picture cost most of a paint: the last few are kept as images.
struct DiscBackground {
    QSize size;
    qreal scale = 1.0;
    qint64 visualKey = 0;
    QImage image;
};

// A copy of the kept image (shared, not copied pixel by pixel): the two 2D panes may be painted on
// two threads at once, and the list changes under the other's hands.
QImage CachedDiscBackground(QSize size, qreal scale, const Pane2dGeometry& g, const QImage* visual)
{
    constexpr std::size_t kKept = 4;
    static std::vector<DiscBackground> kept;
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const qint64 visualKey = visual ? visual->cacheKey() : 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i].size == size && kept[i].scale == scale && kept[i].visualKey == visualKey) {
            std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i),
                        kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return kept.front().image;
        }
    }
    QImage image(PanePixels(size, scale), QImage::Format_RGB32);  // opaque: the pane blits it
    image.setDevicePixelRatio(scale);
    image.fill(ArgbColour(kBackground));
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        PaintDisc(canvas, QRectF(QPointF(0, 0), QSizeF(size)), g, visual);
    }
    if (kept.size() == kKept)
        kept.pop_back();
    kept.insert(kept.begin(), DiscBackground{size, scale, visualKey, std::move(image)});
    return kept.front().image;
}

void PaintBackground(PaneCanvas& pc, QPainter& painter, const Pane2dGeometry& g, const QImage* visual)
{
    const QSize size(static_cast<int>(pc.pane.width()), static_cast<int>(pc.pane.height()));
    const qreal scale = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    // Under a rotating or shearing transform a kept image would not match the device's pixels.
    if (painter.worldTransform().type() > QTransform::TxScale || scale < 1.0 || scale > 4.0) {
        PaintDisc(pc.canvas, pc.pane, g, visual);
    } else {
        // Where the pane does not start on a whole device pixel, the image's smoothed edge covers
        // its first and last pixels only in part.
        pc.canvas.Clear(pc.pane, kBackground);
        pc.canvas.SetOpacity(1.0);
        painter.drawImage(QPointF(0, 0), CachedDiscBackground(size, scale, g, visual));
    }
    pc.primitives += visual ? 6 : 5;
}

}  // namespace

std::int64_t DrawLayout2dPane(const Layout2dPaneData& data, const Layout2dPaneOptions& options,
                              QPainter& painter, QSize size)
{
    const float W = static_cast<float>(std::max(1, size.width()));
    const float H = static_cast<float>(std::max(1, size.height()));
    const QRectF pane(0, 0, W, H);
    painter.save();
    PaneCanvas pc{Canvas(painter), pane, pane.adjusted(-kClipMargin, -kClipMargin, kClipMargin, kClipMargin),
                  0};

    if (data.arm == nullptr) {
        PaintMessage(pc, UiText(DrawingText::SelectArmModelFirst, options.language));
    } else if (!options.paneExists) {
        PaintMessage(pc, UiText(DrawingText::PaneNotFound, options.language));
    } else if (IsOffsetArm(*data.arm) && options.spider == SpiderSide::Lower) {
        PaintMessage(pc, UiText(DrawingText::NoLowerView, options.language));
    } else {
        const Pane2dGeometry g(size, data.result.spiderRadius);
        // A pane too small for a disc shows only its background and frame.
        if (g.HasDisc()) {
            PaintBackground(pc, painter, g, LoadSpiderVisual(*data.arm, options.dataFolder));
            PaintCopies(pc, g, data, options, SpiderPlacements(data.result, options.spider));
            PaintCentreOfGravity(pc, g, data.result);
        } else {
            pc.canvas.Clear(pane, kBackground);
            ++pc.primitives;
        }
        if (options.active)
            PaintActiveFrame(pc);
    }
    painter.restore();
    return pc.primitives;
}

std::vector<Pane2dLabel> Pane2dLabels(const Layout2dPaneData& data, const Layout2dPaneOptions& options,
                                      QPainter& painter, QSize size)
{
    if (data.arm == nullptr || !options.paneExists
        || (IsOffsetArm(*data.arm) && options.spider == SpiderSide::Lower))
        return {};
    const QRectF pane(0, 0, std::max(1, size.width()), std::max(1, size.height()));
    painter.save();
    PaneCanvas pc{Canvas(painter), pane, pane.adjusted(-kClipMargin, -kClipMargin, kClipMargin, kClipMargin),
                  0};
    const Pane2dGeometry g(size, data.result.spiderRadius);
    std::vector<Pane2dLabel> labels;
    if (g.HasDisc())
        labels = ChooseLabels(
            pc, CollectLabels(pc, g, data, options, SpiderPlacements(data.result, options.spider)),
            options.active ? options.selectedIndex : -1);
    painter.restore();
    return labels;
}
