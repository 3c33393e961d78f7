#pragma once
// The geometry preview of the masterdata tabs: the selected arm painted by the 3D scene painter
// with its defining sizes dimensioned over it, or the selected mold as a shaded box with its
// length, width and height dimensioned and a one-line summary underneath.

#include "drawing/Scene3dProjection.h"
#include "model/DisplayText.h"
#include "model/Length.h"
#include "model/Records.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

class Canvas;
class QPainter;

// Which list the preview's selection indexes.
enum class PreviewSubject : std::uint8_t {
    Molds,
    Arms,
};

struct MasterdataPreviewData {
    PreviewSubject subject = PreviewSubject::Molds;
    std::span<const MoldRecord> molds;
    std::span<const ArmModel> arms;
    std::int32_t selected = -1;  // index into the subject's list; outside it the prompt shows
};

struct MasterdataPreviewOptions {
    float angleH = 45.0f;  // degrees; values that are not finite draw with the defaults
    float angleV = 25.0f;
    UiLanguage language = UiLanguage::English;
    LengthUnit unit = LengthUnit::Millimetre;
    QString dataFolder;  // where the spider visual files are looked up first
    bool spiderVisuals = true;
};

// One dimension: a line between two screen points with a label box at its midpoint plus offset.
struct DimensionLine {
    QPointF from;
    QPointF to;
    QString text;
    Argb colour = 0;
    QPointF labelOffset;
};

inline constexpr Argb kDimSpiderOrLength = 0xFF0A73D9;
inline constexpr Argb kDimEnvelopeOrWidth = 0xFFD97706;
inline constexpr Argb kDimSpiderY = 0xFF7C3AED;
inline constexpr Argb kDimDeadHeight = 0xFFDC2626;
inline constexpr Argb kDimHeight = 0xFF16A34A;

// What the mold view draws, in screen pixels: the eight box corners (bottom four, then top four,
// each counter-clockwise from (-L/2, -B/2); a round mold's cylinder stands in that box), the
// dimensions and their labels. The labels keep to their lines where they sit well there (as the
// arm preview's do, off the box too); otherwise they are set apart beside the box with leaders, or
// in a pane too small for that show their values where they meet no line and nothing of the box.
struct MoldPreviewGeometry {
    SceneFrame3d frame;
    QPointF corners[8];
    std::vector<DimensionLine> dimensions;  // with their full texts
    std::vector<QRectF> labels;  // empty where left out
    std::vector<QString> texts;  // the texts drawn
    std::vector<QLineF> leaders;  // null where none
    bool setApart = false;
    bool compact = false;
    double fontPixels = 10.5;
};
MoldPreviewGeometry BuildMoldPreview(QSize size, const MoldRecord& mold,
                                     const MasterdataPreviewOptions& options);

// The arm's dimensions over the given view (the one the 3D painter fitted for the arm alone).
std::vector<DimensionLine> BuildArmDimensions(const SceneFrame3d& frame, const ArmModel& arm,
                                              const MasterdataPreviewOptions& options);
// The view the preview draws the arm and its dimensions in (PlanArmPreview's).
SceneFrame3d ArmPreviewFrame(QSize size, const ArmModel& arm, const MasterdataPreviewOptions& options);
// The label boxes of the arm's dimensions at their lines, clear of the title and caption.
std::vector<QRectF> ArmPreviewLabelBoxes(QSize size, std::span<const DimensionLine> lines,
                                         const ArmModel& arm, const MasterdataPreviewOptions& options);

// How the arm preview lays itself out. Where its dimension labels sit well at their lines (each
// clear of every line and near its own, apart, inside the pane, off the title and the caption, all
// of them together
// over no more than kMostLabelArea of the drawing's area), they stay there and the arm keeps the
// view the 3D painter fits. Otherwise the labels are set apart in bands on two opposite sides of
// the drawing (above and below, or left and right), each tied to its line by a thin leader, and
// the arm is drawn as large as the rest of the pane allows: their full texts where these leave
// the drawing nearly as large, else their values alone in a smaller font. A pane too small for
// that keeps the values where they meet no line, and leaves out a label with no such place.
inline constexpr double kMostLabelArea = 0.05;
struct ArmPreviewPlan {
    SceneFrame3d frame;  // the view the arm and its dimensions are drawn in
    float zoom = 1.0f;  // of the 3D painter's fitted view
    QPointF shift;  // of the 3D painter's drawing, in pixels
    std::vector<DimensionLine> lines;  // with their full texts
    std::vector<QString> texts;  // the texts drawn
    std::vector<QRectF> boxes;  // the label boxes; empty where left out
    std::vector<QLineF> leaders;  // from a label set apart to its line; null where none
    bool setApart = false;
    bool compact = false;  // values alone
    double fontPixels = 10.5;
};
ArmPreviewPlan PlanArmPreview(QSize size, const ArmModel& arm, const MasterdataPreviewOptions& options);

// The arm and its dimension lines as the preview draws them, on white, without its title, caption
// or labels: what the labels must leave in sight.
void DrawArmPreviewDrawing(QPainter& painter, QSize size, const ArmModel& arm,
                           const MasterdataPreviewOptions& options);

// The share of the dimension lines' length (0..1) that lies under the boxes (empty boxes cover
// nothing).
double LabelCoverOfLines(std::span<const DimensionLine> lines, std::span<const QRectF> boxes);

// What the preview cannot show whole at this size, for its tooltip: the title and every dimension
// in full, one a line, when a label was shortened or left out or the title does not fit; empty
// otherwise.
QString MasterdataPreviewToolTip(QSize size, const MasterdataPreviewData& data,
                                 const MasterdataPreviewOptions& options);

// The bottom caption of a mold: "1200 x 800 x 650 mm | 12.3 kg | 4 molds".
QString MoldPreviewCaption(const MoldRecord& mold, LengthUnit unit);

// Paints the whole preview into a pane of the given size.
void DrawMasterdataPreview(QPainter& painter, QSize size, const MasterdataPreviewData& data,
                           const MasterdataPreviewOptions& options);

// Whether the dimension's line or its end ticks run through the box.
bool DimensionLineMeets(const DimensionLine& line, const QRectF& box);

// The label box of a dimension centred on a point: as wide as the text needs (78 to 190 px), 22 high.
QRectF DimensionLabelBox(const DimensionLine& line, QPointF centre);

// Where the labels of the dimensions go, in their order. A label keeps its usual place (the
// line's midpoint plus its offset, moved sideways into the pane) unless its box would meet an
// earlier label, leave the pane, cover a keepClear area (title, caption) or lie across a
// dimension's line (its own too); then it slides along its own line, changes to the line's other
// side, goes past one of its ends, or takes the nearest free place. No two boxes intersect and each stays inside the pane whenever
// the pane has room for them.
std::vector<QRectF> PlaceDimensionLabels(std::span<const DimensionLine> lines, QSize pane,
                                         std::span<const QRectF> keepClear);

// The line with its end ticks and arrow heads.
void DrawDimensionLine(Canvas& canvas, const DimensionLine& line);
// The label: its box filled white and outlined in the line's colour, the text centred in it.
void DrawDimensionLabel(Canvas& canvas, const DimensionLine& line, const QRectF& box);
// A filled triangle at the tip pointing away from the tail; nothing when they are under a pixel apart.
void DrawArrowHead(Canvas& canvas, QPointF tip, QPointF tail, Argb colour);
