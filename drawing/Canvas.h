#pragma once
// The painters' canvas: a thin layer over QPainter that keeps the drawing conventions of the
// layout pictures in one place. Colours are 0xAARRGGBB as the pictures name them; text is drawn
// in the fill colour (QPainter would use the pen); strokes have flat caps and mitred joins, so
// a 7-pixel dash stays 7 pixels; cached pictures are QImage, never QPixmap, so painting works
// without a window system.

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class QImage;
class QLineF;
class QPainter;
class QPainterPath;

// A 0xAARRGGBB colour as Qt takes it.
QColor ArgbColour(std::uint32_t argb);

enum class TextAlign : std::uint8_t {
    Leading,
    Center,
    Trailing,
};

enum class TextWrap : std::uint8_t {
    None,
    Word,
};

class Canvas {
public:
    // Switches antialiasing and smooth image scaling on; the painter must outlive the canvas.
    explicit Canvas(QPainter& painter);

    QPainter& Painter() { return painter_; }

    void SetFill(std::uint32_t argb) { fill_ = argb; }
    void SetStroke(std::uint32_t argb) { stroke_ = argb; }
    void SetStrokeThickness(double pixels) { thickness_ = pixels; }
    // The font height in pixels; the family stays the painter's.
    void SetFontSize(double pixels);
    // Opacity of every later fill, stroke, text and image (1 = opaque).
    void SetOpacity(double opacity) { opacity_ = opacity; }

    std::uint32_t Fill() const { return fill_; }
    std::uint32_t Stroke() const { return stroke_; }
    double StrokeThickness() const { return thickness_; }

    // Paints the whole rectangle with the colour, replacing what was there, out to the whole device
    // pixels it touches.
    void Clear(const QRectF& area, std::uint32_t argb);

    // Fills use the fill colour without an outline; draws use the stroke without a fill.
    // A stroke whose alpha or thickness is not above 0 draws nothing.
    void FillRect(const QRectF& rect);
    void DrawRect(const QRectF& rect);
    void FillRoundRect(const QRectF& rect, double radius);
    void DrawRoundRect(const QRectF& rect, double radius);
    void FillEllipse(const QRectF& bounds);
    void DrawEllipse(const QRectF& bounds);
    void DrawLine(QPointF from, QPointF to);
    // Many separate segments in one call (dashed outlines).
    void DrawLines(std::span<const QLineF> lines);
    void FillPolygon(std::span<const QPointF> points);
    void DrawPolygon(std::span<const QPointF> points);
    void DrawPolyline(std::span<const QPointF> points);
    // FillPolygon then DrawPolygon, for painters that draw a thousand faces a frame. Under an
    // opaque outline the fill is laid without antialiasing (the outline covers its edge).
    void FillAndDrawPolygon(std::span<const QPointF> points);
    // FillRect then DrawRect, and FillEllipse then DrawEllipse, the same way.
    void FillAndDrawRect(const QRectF& rect);
    void FillAndDrawEllipse(const QRectF& bounds);

    // Text in the fill colour, aligned in the rectangle; it may spill over the rectangle
    // rather than be cut.
    void FillText(const QRectF& rect, const QString& text, TextAlign horizontal, TextAlign vertical,
                  TextWrap wrap);

    // One line of text kept inside the rectangle's width: in a smaller font where it would spill
    // over, down to `minPixels`, then cut short with an ellipsis. The font size stays as it was.
    void FillTextWithin(const QRectF& rect, const QString& text, TextAlign horizontal, TextAlign vertical,
                        double minPixels);

    // Where FillText with the same arguments would put the text's ink, about: the lines' box.
    QRectF TextArea(const QRectF& rect, const QString& text, TextAlign horizontal, TextAlign vertical,
                    TextWrap wrap) const;

    // How far the text advances in the current font, in pixels.
    double TextWidth(const QString& text) const;

    // The whole image scaled into the target with the current opacity.
    void DrawImage(const QRectF& target, const QImage& image);

private:
    // True when an opaque outline of a pixel or more will cover the fill's edge.
    bool OutlineHidesFillEdge() const;
    // The fill of a shape about to be outlined, without antialiasing when the outline hides
    // its edge.
    template <typename Draw>
    void FillBeforeOutline(Draw draw);
    bool PrepareStroke();
    bool PrepareFill();
    void DrawOutline(std::span<const QPointF> points);

    QPainter& painter_;
    std::uint32_t fill_ = 0xFF000000;
    std::uint32_t stroke_ = 0xFF000000;
    double thickness_ = 1.0;
    double opacity_ = 1.0;
};

// Keeps everything drawn on the canvas inside the path (in the canvas's coordinates as they are
// when the clip starts) until the scope ends; an empty path clips nothing. The painter's state is
// saved and restored around it.
class ScopedCanvasClip {
public:
    ScopedCanvasClip(Canvas& canvas, const QPainterPath& inside);
    ~ScopedCanvasClip();
    ScopedCanvasClip(const ScopedCanvasClip&) = delete;
    ScopedCanvasClip& operator=(const ScopedCanvasClip&) = delete;

private:
    QPainter& painter_;
};

// The painter's coordinates to its pixels (its world transform at the device's pixel ratio): where
// an image drawn after resetTransform() at pixel p / ratio lands, whatever the device adds.
QTransform PainterPixels(const QPainter& painter);

// Whether an image made in PainterPixels and drawn after resetTransform() lands pixel for pixel:
// the painter only shifts, and the device's pixel ratio is a sane one.
bool PainterBlitsPixelForPixel(const QPainter& painter);

// The device pixels that hold a pane of `size` at the pixel ratio: its last row and column may be
// only partly inside it, and are painted whole.
QSize PanePixels(QSize size, qreal dpr);

// The pictures' threads. Panes are painted on Qt's global pool (PanePoolThreads() threads, set by
// the program at start), which Qt's raster engine also splits large fills over, and the session's
// picture buffers are made ahead there. A pane is painted by one thread at a time, never by two
// into one image: the 3D pane's kept image (PaintPaneOnOnePoolThread) is the window thread's own,
// lent to one pool thread while the window's thread waits, and on any other thread a pane is
// painted into an image of its own; an image painted ahead (PaneImageAhead) is made by the thread
// that starts it, painted by one pool thread and read by the starting thread only once Blit or
// Clear has waited for its end. Qt hands its tasks over in code built without ThreadSanitizer, so
// every hand-off of ours also goes through an atomic or a mutex of our own (PaintingHandOff in
// Canvas.cpp: released by the thread that has written, acquired by the one about to read). The
// images drawing/ keeps for any thread (disc backgrounds, disc pictures, spider visuals) sit each
// list under its own lock; a kept image never changes and is handed out as a shared copy.

// Runs `work` on a thread of Qt's own pool and waits for it; inline when no pool thread is free or
// this already is one. Qt's raster engine splits a large fill over that pool unless it runs on it:
// for the small paints here the hand-offs cost more than they save.
void RunOnOnePoolThread(const std::function<void()>& work);

// Starts `work` on a thread of Qt's own pool, queued until one is free, handed over as a painting
// is. `work` must own everything it reads and hand its results back through a lock of its own.
void StartOnPool(std::function<void()> work);

// Paints `paint` (in the painter's coordinates, the pane (0, 0)..size) into an image on one pool
// thread and blits it; false, painting nothing, where the painter's transform turns or scales or
// does not land on whole device pixels, where a blit could not give the same pixels. `paint` must
// cover the whole pane with opaque colour.
bool PaintPaneOnOnePoolThread(QPainter& painter, QSize size, const std::function<void(QPainter&)>& paint);

// A pane painted ahead, into an image of its own on a pool thread, while the caller goes on with
// other work; Blit waits for it and copies it pixel for pixel. `paint` must cover the whole pane
// with opaque colour and own everything it reads (it may run after the caller's data changed).
class PaneImageAhead {
public:
    PaneImageAhead() = default;
    ~PaneImageAhead() { Clear(); }
    PaneImageAhead(const PaneImageAhead&) = delete;
    PaneImageAhead& operator=(const PaneImageAhead&) = delete;

    // Starts `paint` for a pane of `size` at the pixel ratio, with the font a pane's painter has;
    // false, with nothing started, when no pool thread is free.
    bool Start(QSize size, qreal pixelRatio, const QFont& font, std::function<void(QPainter&)> paint);
    // Draws the image painted ahead at the pane's place; false, painting nothing, when none was
    // started or it was painted for another size, ratio or font, or where the painter could not
    // take it pixel for pixel (as PaintPaneOnOnePoolThread).
    bool Blit(QPainter& painter, QSize size);
    // Drops the image, once its painting is done.
    void Clear();

private:
    struct Job;
    // Each pane has one painting under way at most, and none once it is gone: a painting left
    // running could outlive the application's fonts.
    void WaitForJob();
    std::shared_ptr<Job> job_;
};
