#include "drawing/Canvas.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

QColor ArgbColour(std::uint32_t argb)
{
    return QColor::fromRgba(static_cast<QRgb>(argb));
}

Canvas::Canvas(QPainter& painter) : painter_(painter)
{
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void Canvas::SetFontSize(double pixels)
{
    if (!std::isfinite(pixels) || pixels < 1.0)
        pixels = 1.0;
    QFont font = painter_.font();
    font.setPixelSize(static_cast<int>(std::lround(std::min(pixels, 4096.0))));
    painter_.setFont(font);
}

void Canvas::Clear(const QRectF& area, std::uint32_t argb)
{
    // Out to whole device pixels: at a fractional pixel ratio a pane's last column is partly its
    // own, and a half-covered pixel would keep half of whatever the device held there.
    QRectF whole = area;
    const QTransform pixels = PainterPixels(painter_);
    if (pixels.type() <= QTransform::TxScale && pixels.isInvertible()) {
        constexpr double kSlack = 1e-6;  // a whole edge that the scaling left a hair off
        const QRectF device = pixels.mapRect(area);
        whole = pixels.inverted().mapRect(
            QRectF(QPointF(std::floor(device.left() + kSlack), std::floor(device.top() + kSlack)),
                   QPointF(std::ceil(device.right() - kSlack), std::ceil(device.bottom() - kSlack))));
    }
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.fillRect(whole, ArgbColour(argb));
    painter_.restore();
}

bool Canvas::PrepareStroke()
{
    if ((stroke_ >> 24) == 0 || !(thickness_ > 0.0))
        return false;
    QPen pen(ArgbColour(stroke_));
    pen.setWidthF(thickness_);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_.setPen(pen);
    painter_.setBrush(Qt::NoBrush);
    painter_.setOpacity(opacity_);
    return true;
}

bool Canvas::PrepareFill()
{
    if ((fill_ >> 24) == 0)
        return false;
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(ArgbColour(fill_));
    painter_.setOpacity(opacity_);
    return true;
}

void Canvas::FillRect(const QRectF& rect)
{
    if (PrepareFill())
        painter_.drawRect(rect);
}

void Canvas::DrawRect(const QRectF& rect)
{
    if (PrepareStroke())
        painter_.drawRect(rect);
}

void Canvas::FillRoundRect(const QRectF& rect, double radius)
{
    if (PrepareFill())
        painter_.drawRoundedRect(rect, radius, radius);
}

void Canvas::DrawRoundRect(const QRectF& rect, double radius)
{
    if (PrepareStroke())
        painter_.drawRoundedRect(rect, radius, radius);
}

void Canvas::FillEllipse(const QRectF& bounds)
{
    if (PrepareFill())
        painter_.drawEllipse(bounds);
}

void Canvas::DrawEllipse(const QRectF& bounds)
{
    if (PrepareStroke())
        painter_.drawEllipse(bounds);
}

void Canvas::DrawLine(QPointF from, QPointF to)
{
    if (PrepareStroke())
        painter_.drawLine(from, to);
}

void Canvas::DrawLines(std::span<const QLineF> lines)
{
    if (lines.empty() || !PrepareStroke())
        return;
    painter_.drawLines(lines.data(), static_cast<int>(lines.size()));
}

void Canvas::FillPolygon(std::span<const QPointF> points)
{
    if (points.size() < 3 || !PrepareFill())
        return;
    painter_.drawPolygon(points.data(), static_cast<int>(points.size()));
}

void Canvas::DrawPolygon(std::span<const QPointF> points)
{
    if (points.size() < 2 || !PrepareStroke())
        return;
    painter_.drawPolygon(points.data(), static_cast<int>(points.size()));
}

void Canvas::DrawPolyline(std::span<const QPointF> points)
{
    if (points.size() < 2 || !PrepareStroke())
        return;
    painter_.drawPolyline(points.data(), static_cast<int>(points.size()));
}

void Canvas::DrawOutline(std::span<const QPointF> points)
{
    // A wide pen around a long outline is stroked as separate edges: Qt strokes those several
    // times faster, and at the shallow corners of a many-sided outline no gap shows.
    if (thickness_ > 1.0 && points.size() >= 12) {
        std::vector<QLineF> edges;
        edges.reserve(points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            edges.emplace_back(points[i], points[(i + 1) % points.size()]);
        painter_.drawLines(edges.data(), static_cast<int>(edges.size()));
        return;
    }
    painter_.drawPolygon(points.data(), static_cast<int>(points.size()));
}

void Canvas::FillAndDrawPolygon(std::span<const QPointF> points)
{
    if (points.size() >= 3)
        FillBeforeOutline([&] { painter_.drawPolygon(points.data(), static_cast<int>(points.size())); });
    if (points.size() >= 2 && PrepareStroke())
        DrawOutline(points);
}

bool Canvas::OutlineHidesFillEdge() const
{
    return (stroke_ >> 24) == 0xFF && thickness_ >= 1.0;
}

template <typename Draw>
void Canvas::FillBeforeOutline(Draw draw)
{
    if (!PrepareFill())
        return;
    // An antialiased fill is split into many short spans, which Qt hands to its thread pool;
    // under the outline the hard edge is never seen.
    const bool hard = OutlineHidesFillEdge();
    if (hard)
        painter_.setRenderHint(QPainter::Antialiasing, false);
    draw();
    if (hard)
        painter_.setRenderHint(QPainter::Antialiasing, true);
}

void Canvas::FillAndDrawRect(const QRectF& rect)
{
    FillBeforeOutline([&] { painter_.drawRect(rect); });
    DrawRect(rect);
}

void Canvas::FillAndDrawEllipse(const QRectF& bounds)
{
    FillBeforeOutline([&] { painter_.drawEllipse(bounds); });
    DrawEllipse(bounds);
}

namespace {

int TextFlags(TextAlign horizontal, TextAlign vertical, TextWrap wrap)
{
    int flags = Qt::TextDontClip;
    flags |= horizontal == TextAlign::Leading  ? Qt::AlignLeft
             : horizontal == TextAlign::Center ? Qt::AlignHCenter
                                               : Qt::AlignRight;
    flags |= vertical == TextAlign::Leading  ? Qt::AlignTop
             : vertical == TextAlign::Center ? Qt::AlignVCenter
                                             : Qt::AlignBottom;
    if (wrap == TextWrap::Word)
        flags |= Qt::TextWordWrap;
    return flags;
}

}  // namespace

QRectF Canvas::TextArea(const QRectF& rect, const QString& text, TextAlign horizontal, TextAlign vertical,
                        TextWrap wrap) const
{
    if (text.isEmpty())
        return {};
    return QFontMetricsF(painter_.font()).boundingRect(rect, TextFlags(horizontal, vertical, wrap), text);
}

void Canvas::FillText(const QRectF& rect, const QString& text, TextAlign horizontal, TextAlign vertical,
                      TextWrap wrap)
{
    if (text.isEmpty() || (fill_ >> 24) == 0)
        return;
    const int flags = TextFlags(horizontal, vertical, wrap);
    painter_.setPen(ArgbColour(fill_));
    painter_.setBrush(Qt::NoBrush);
    painter_.setOpacity(opacity_);
    painter_.drawText(rect, flags, text);
}

void Canvas::FillTextWithin(const QRectF& rect, const QString& text, TextAlign horizontal, TextAlign vertical,
                            double minPixels)
{
    const QFont font = painter_.font();
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    const double width = std::max(0.0, rect.width());
    const double wide = TextWidth(text);
    QString shown = text;
    if (wide > width && pixels > minPixels) {
        SetFontSize(std::max(minPixels, std::floor(pixels * width / wide)));
        // Rounding may leave a pixel over: one size smaller still is the last try.
        if (TextWidth(text) > width && painter_.font().pixelSize() > minPixels)
            SetFontSize(painter_.font().pixelSize() - 1);
    }
    if (TextWidth(shown) > width)
        shown = QFontMetricsF(painter_.font()).elidedText(text, Qt::ElideRight, width);
    FillText(rect, shown, horizontal, vertical, TextWrap::None);
    painter_.setFont(font);
}

double Canvas::TextWidth(const QString& text) const
{
    return QFontMetricsF(painter_.font()).horizontalAdvance(text);
}

void Canvas::DrawImage(const QRectF& target, const QImage& image)
{
    if (image.isNull())
        return;
    painter_.setOpacity(opacity_);
    painter_.drawImage(target, image, QRectF(0, 0, image.width(), image.height()));
}

ScopedCanvasClip::ScopedCanvasClip(Canvas& canvas, const QPainterPath& inside) : painter_(canvas.Painter())
{
    painter_.save();
    if (!inside.isEmpty())
        painter_.setClipPath(inside, Qt::IntersectClip);
}

ScopedCanvasClip::~ScopedCanvasClip()
{
    painter_.restore();
}

QTransform PainterPixels(const QPainter& painter)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    return painter.worldTransform() * QTransform::fromScale(dpr, dpr);
}

bool PainterBlitsPixelForPixel(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    const qreal dpr = device ? device->devicePixelRatio() : 1.0;
    return device && painter.worldTransform().type() <= QTransform::TxTranslate
           && !painter.viewTransformEnabled() && dpr >= 1.0 && dpr <= 4.0;
}

QSize PanePixels(QSize size, qreal dpr)
{
    return {static_cast<int>(std::ceil(size.width() * dpr)),
            static_cast<int>(std::ceil(size.height() * dpr))};
}

namespace {

// A painting handed to a pool thread and back, through an atomic of our own: Qt's pool and its
// semaphores hand over in code ThreadSanitizer does not see. Held by both sides, so the side that
// finishes last frees it.
class PaintingHandOff {
public:
    // The starting thread, once all a painting reads is written and before the pool takes it.
    static void Give() { given_.fetch_add(1, std::memory_order_release); }
    // The pool thread, before it reads anything the starting thread wrote.
    static void Take() { (void)given_.load(std::memory_order_acquire); }
    // The pool thread, when the painting is done: all it wrote is the waiter's to read.
    void Finish()
    {
        done_.store(true, std::memory_order_release);
        done_.notify_all();
    }
    // The thread that handed it over.
    void Wait() const { done_.wait(false, std::memory_order_acquire); }

private:
    // One for all paintings: the pool thread reaches it before it may read the painting's own.
    static inline std::atomic<std::uint64_t> given_{0};
    std::atomic<bool> done_{false};
};

// A painting for Qt's pool, run through a task of our own: Qt calls run() and reads nothing of
// ours, and run() takes the hand-off before it reads what the starting thread wrote.
class PaintingTask : public QRunnable {
public:
    explicit PaintingTask(std::function<void()> work) : work_(std::move(work)) {}
    void run() override
    {
        PaintingHandOff::Take();
        work_();
    }

private:
    std::function<void()> work_;
};

// Starts `work` on a pool thread when one is free.
bool TryStartPainting(QThreadPool& pool, std::function<void()> work)
{
    auto* task = new PaintingTask(std::move(work));
    PaintingHandOff::Give();
    if (pool.tryStart(task))
        return true;  // the pool deletes it when done
    delete task;
    return false;
}

}  // namespace

void StartOnPool(std::function<void()> work)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    auto* task = new PaintingTask(std::move(work));
    PaintingHandOff::Give();
    pool->start(task);  // the pool deletes it when done
}

void RunOnOnePoolThread(const std::function<void()>& work)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool && !pool->contains(QThread::currentThread())) {
        auto handOff = std::make_shared<PaintingHandOff>();
        if (TryStartPainting(*pool, [&work, handOff] {
                work();
                handOff->Finish();
            })) {
            handOff->Wait();
            return;
        }
    }
    work();
}

namespace {

bool PaneSizeFits(QSize size)
{
    return size.width() >= 1 && size.height() >= 1 && size.width() <= 8192 && size.height() <= 8192;
}

qreal DevicePixelRatio(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    return device ? device->devicePixelRatio() : 1.0;
}

// Where the pane's first pixel lands in the painter's pixels, when an image of the pane can be
// drawn there pixel for pixel. A widget's painter adds the widget's place in its window to its own
// shift, before and after resetTransform alike.
std::optional<QPointF> BlitOrigin(const QPainter& painter)
{
    if (!PainterBlitsPixelForPixel(painter))
        return std::nullopt;
    const QPointF origin = PainterPixels(painter).map(QPointF(0.0, 0.0));
    if (origin != QPointF(std::round(origin.x()), std::round(origin.y())))
        return std::nullopt;
    return origin;
}

void DrawPixelForPixel(QPainter& painter, QPointF origin, const QImage& image)
{
    painter.save();
    painter.resetTransform();
    // Pixel for pixel: with smooth scaling on, Qt takes its slower road, split over its threads.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setOpacity(1.0);
    painter.drawImage(origin / image.devicePixelRatio(), image);
    painter.restore();
}

// Filled before it is painted: what a paint leaves (an edge pixel it half covers) must not show
// whatever the memory held.
QImage PaneImage(QSize pixels, qreal dpr)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    return image;
}

}  // namespace

bool PaintPaneOnOnePoolThread(QPainter& painter, QSize size, const std::function<void(QPainter&)>& paint)
{
    const qreal dpr = DevicePixelRatio(painter);
    const std::optional<QPointF> origin = BlitOrigin(painter);
    if (!origin || !PaneSizeFits(size))
        return false;
    // One image kept for the next frame: a new one each frame would cost its pages again. It is the
    // window thread's own; a pane painted on any other thread is painted into an image of its own.
    static QImage kept;
    QImage own;
    const QCoreApplication* app = QCoreApplication::instance();
    QImage& image = app && QThread::currentThread() == app->thread() ? kept : own;
    const QSize pixels = PanePixels(size, dpr);
    if (image.size() != pixels || image.devicePixelRatio() != dpr)
        image = PaneImage(pixels, dpr);
    if (image.isNull())
        return false;
    const QFont font = painter.font();
    RunOnOnePoolThread([&] {
        QPainter imagePainter(&image);
        imagePainter.setFont(font);
        paint(imagePainter);
    });
    DrawPixelForPixel(painter, *origin, image);
    return true;
}

struct PaneImageAhead::Job {
    QSize size;
    qreal dpr = 1.0;
    QFont font;
    QImage image;
    PaintingHandOff done;
    bool finished = false;  // read and written on the starting thread only
};

void PaneImageAhead::WaitForJob()
{
    if (job_ && !job_->finished) {
        job_->done.Wait();
        job_->finished = true;
    }
}

void PaneImageAhead::Clear()
{
    WaitForJob();
    job_.reset();
}

bool PaneImageAhead::Start(QSize size, qreal pixelRatio, const QFont& font,
                           std::function<void(QPainter&)> paint)
{
    Clear();
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool || !PaneSizeFits(size) || pixelRatio < 1.0 || pixelRatio > 4.0)
        return false;
    auto job = std::make_shared<Job>();
    job->size = size;
    job->dpr = pixelRatio;
    job->font = font;
    job->image = PaneImage(PanePixels(size, pixelRatio), pixelRatio);
    if (job->image.isNull())
        return false;
    // The task holds the job, so a pane closed meanwhile leaves it nothing freed to paint into.
    if (!TryStartPainting(*pool, [job, paint = std::move(paint)] {
            {
                QPainter imagePainter(&job->image);
                imagePainter.setFont(job->font);
                paint(imagePainter);
            }
            job->done.Finish();
        }))
        return false;
    job_ = std::move(job);
    return true;
}

bool PaneImageAhead::Blit(QPainter& painter, QSize size)
{
    if (!job_ || job_->size != size || job_->dpr != DevicePixelRatio(painter) || job_->font != painter.font())
        return false;
    const std::optional<QPointF> origin = BlitOrigin(painter);
    if (!origin)
        return false;
    WaitForJob();
    DrawPixelForPixel(painter, *origin, job_->image);
    return true;
}
