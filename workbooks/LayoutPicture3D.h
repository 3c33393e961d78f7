#pragma once
// The 3D picture of a layout workbook: the whole arm with its molds, drawn without a 3D
// library. Solids are cut into flat faces whose corners go through a fixed parallel
// projection; faces carry a depth along the view and are painted far to near onto the
// metafile canvas the 2D picture also uses. Pictures are EMF bytes in memory.

#include "model/ArmGeometry.h"
#include "model/LayoutResult.h"
#include "model/Records.h"
#include "model/ViewProjection.h"
#include "platform/EmfWriter.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// ---- Projection, faces and painting ------------------------------------------------------

// Angles in degrees, scale in pixels per millimetre, centre: the pixel of the world origin.
struct View3dEmf {
    double angleH = 0.0;
    double angleV = 0.0;
    double scale = 1.0;
    double centreX = 0.0;
    double centreY = 0.0;

    bool operator==(const View3dEmf&) const = default;
};

struct PixelPoint {
    double x = 0.0;
    double y = 0.0;
};

struct PolygonFace3dEmf {
    std::vector<platform::EmfPoint> points;
    platform::EmfColour fill = 0xDCDCDC;
    platform::EmfColour pen = 0x808080;
    std::int32_t penWidth = 1;
    double depth = 0.0;
};

struct MoldFaceGroup {
    double depth = 0.0;
    std::vector<PolygonFace3dEmf> faces;  // ascending depth
    std::vector<PolygonFace3dEmf> overlays;  // ascending depth; marks drawn on the body
};

struct CornerDot {
    double depth = 0.0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    platform::EmfColour fill = 0;
    platform::EmfColour pen = 0;
};

struct ScreenLine {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
    platform::EmfColour colour = 0;
    std::int32_t width = 1;
};

// Running bounds of projected points; empty while min > max.
struct ViewBounds3D {
    double minX = 1e18;
    double maxX = -1e18;
    double minY = 1e18;
    double maxY = -1e18;

    void Include(PixelPoint p);
};

// Nearest integer, halves away from zero; NaN gives 0 and values beyond 32 bits are pinned.
std::int32_t PixelRound(double v);

PixelPoint ProjectPoint3D(const View3dEmf& view, double x, double y, double z);
// Grows toward the viewer, so painting in ascending depth paints far before near.
double ViewDepth3D(const View3dEmf& view, double x, double y, double z);
platform::EmfPoint ProjectPixel3D(const View3dEmf& view, double x, double y, double z);

PolygonFace3dEmf BuildPolygonFace3D(const View3dEmf& view, const std::array<Point3d, 4>& corners,
                                    platform::EmfColour fill, platform::EmfColour pen, double depth);
std::vector<platform::EmfPoint> ProjectPolygonPoints(std::span<const PixelPoint> points);
// Paints in list order (callers sort); faces without points are skipped.
void FillPolygons(platform::EmfCanvas* canvas, std::span<const PolygonFace3dEmf> faces);
// Every face and overlay of every group in one list, ascending by depth.
std::vector<PolygonFace3dEmf> FlattenMoldGroups(std::span<const MoldFaceGroup> groups);
// Paints a sorted copy; the caller's list stays as it was.
void DrawCornerDots(platform::EmfCanvas* canvas, std::span<const CornerDot> dots);
void DrawPolyline(platform::EmfCanvas* canvas, std::span<const platform::EmfPoint> points, bool closed,
                  platform::EmfColour colour);
void DrawEnvelopeRing(const OffsetArmEnvelope& envelope, platform::EmfCanvas* canvas, const View3dEmf& view,
                      double heightMm, platform::EmfColour colour);
void DrawEnvelopeMeridian(const OffsetArmEnvelope& envelope, platform::EmfCanvas* canvas,
                          const View3dEmf& view, double topMm, double azimuth);
// Both faces of one spider disc, 24 points each, projected unrounded into the bounds.
void IncludeSpiderDiscBounds(const ArmModel& arm, double deadHeightMm, double thicknessMm,
                             double spiderRadiusMm, const View3dEmf& view, ViewBounds3D& bounds,
                             SpiderSide side);

// Ascending depth; equal depths keep their order, so a picture is always the same bytes.
void SortFacesByDepth(std::vector<PolygonFace3dEmf>& faces);

// ---- Solids -----------------------------------------------------------------------------

inline constexpr double kTopDownCosLimit = 0.03489949670250097;  // sin 2 degrees
inline constexpr double kEdgeOnSinLimit = 0.008726535498373935;  // sin 0.5 degrees

struct ViewContext3D {
    View3dEmf view;
    bool fromAbove = true;  // sin V >= 0
    bool topDown = false;  // |cos V| <= sin 2 degrees
    bool edgeOn = false;  // |sin V| <= sin 0.5 degrees
};

ViewContext3D MakeViewContext3D(const View3dEmf& view);

// Each of the three channels times f, rounded; works alike on GDI and 0xRRGGBB values.
platform::EmfColour ShadeEmfColour(platform::EmfColour colour, double factor);

// What the spider discs of one picture share. The lists belong to the caller.
struct SpiderDiscContext3D {
    std::vector<PolygonFace3dEmf>* upperFaces = nullptr;
    std::vector<PolygonFace3dEmf>* lowerFaces = nullptr;
    std::vector<ScreenLine>* upperLines = nullptr;
    std::vector<ScreenLine>* lowerLines = nullptr;
    const ArmModel* arm = nullptr;  // needed: the disc heights come from it
    double deadHeightMm = 0.0;
    double thicknessMm = 0.0;
    double spiderRadiusMm = 1.0;
    ViewContext3D view;
};

// Rim faces turned to the viewer and the face (or, edge-on, a line across the view). Draws
// nothing without an arm.
void DrawSpiderDisc3D(const SpiderDiscContext3D& context, SpiderSide side, platform::EmfColour faceFill,
                      platform::EmfColour rimFill);
void BuildCylinderMold3D(const ViewContext3D& view, std::vector<MoldFaceGroup>& groups, double cx, double cy,
                         double radius, double z0, double z1, platform::EmfColour fill,
                         platform::EmfColour outline);
// placement may be null (no orientation triangles); the triangles point away from side's spider.
void BuildBoxMold3D(const ViewContext3D& view, std::vector<MoldFaceGroup>& groups, double x0, double x1,
                    double y0, double y1, double z0, double z1, platform::EmfColour fill,
                    platform::EmfColour outline, const PlacedMold* placement, SpiderSide side);
void BuildVerticalCylinder3D(std::vector<PolygonFace3dEmf>& faces, const ViewContext3D& view, double radius,
                             double za, double zb, platform::EmfColour capFill, platform::EmfColour sideFill);
void BuildBox3D(std::vector<PolygonFace3dEmf>& faces, const ViewContext3D& view, double x0, double x1,
                double y0, double y1, double z0, double z1, platform::EmfColour colour);

// ---- Texts ------------------------------------------------------------------------------

struct SceneMoldEntry {
    const PlacedMold* placement = nullptr;
    SpiderSide side = SpiderSide::Upper;
    double zLow = 0.0;
    double zHigh = 0.0;
    bool outside = false;  // leaves the rotation envelope
    bool deadZone = false;  // reaches into the centre dead height
};

struct MoldLabel3D {
    double depth = 0.0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    QString text;
};

// The name of the entry's mold (with " !" outside the envelope, else " *" in the dead
// height) at the top centre of its body; none for a mold index outside the list.
std::optional<MoldLabel3D> MakeMoldLabel3D(const SceneMoldEntry& entry, std::span<const MoldRecord> molds,
                                           const View3dEmf& view);

// Everything drawn over the painted scene, and the scene quantities the title reports.
struct Layout3DTextInput {
    const LayoutResult* result = nullptr;
    QString stubNote;
    const ArmModel* arm = nullptr;  // none: empty arm name, sizes from the scene quantities
    std::int32_t shownCount = 0;
    double envelopeRadiusMm = 1.0;  // E
    double spiderRadiusMm = 1.0;  // R
    double deadHeightMm = 0.0;  // D
    LengthUnit unit = LengthUnit::Millimetre;
};

// Labels far to near, the centre of gravity with its coordinates, the stub note, the title
// line and the footnote.
void DrawLayout3DTexts(platform::EmfCanvas* canvas, const Layout3DTextInput& input, const View3dEmf& view,
                       std::span<const MoldLabel3D> upperLabels, std::span<const MoldLabel3D> lowerLabels);
QString Layout3DTitleText(const Layout3DTextInput& input);

// The title fitted to the strip under the scene, whose width real arms overrun: one line in the
// largest bold font from 20 pixels down to a readable 14 that holds it, else two lines split at
// the " | " that balances them, in the largest such font that holds both (clipped at 14).
struct TitleLine3D {
    platform::EmfRect rect;
    QString text;
};
struct Layout3DTitleFit {
    std::int32_t fontHeight = -20;  // negative: the character height in pixels
    std::vector<TitleLine3D> lines;
};
Layout3DTitleFit FitLayout3DTitle(const QString& title);
// The rectangle of the centre of gravity's coordinate label, moved left near the right edge
// and below near the top.
platform::EmfRect CentreOfGravityLabelRect3D(double px, double py);

// ---- The picture ------------------------------------------------------------------------

// What the 3D picture reads of a saved layout and the masterdata; the caller resolves the
// mold list in use, the arm (none when the arm index selects none) and the display unit.
struct LayoutPicture3DInput {
    const LayoutResult* result = nullptr;
    std::span<const MoldRecord> molds;  // heights and label names
    std::span<const MoldRecord> masterMolds;  // colours
    std::span<const std::int32_t> palette;  // mold colour palette, 0xRRGGBB
    const ArmModel* arm = nullptr;
    float viewAngleH = 45.0f;
    float viewAngleV = 25.0f;
    float viewZoom = 1.0f;
    std::int32_t viewShownCount = 0;
    QString stubNote;
    LengthUnit unit = LengthUnit::Millimetre;
};

// View values as read from a file, made safe to project: an angle that is not finite takes
// its default (45, 25) and one beyond a full turn is brought back into [-360, 360]; a zoom
// that is not a number takes 1, and any zoom is kept in the view's range [0.4, 2.5].
float SafeViewAngle(float angle, float fallback);
float SafeViewZoom(float zoom);

// The framing of one picture: scene quantities, the shown count and the final view.
struct Layout3DFrame {
    double spiderRadiusMm = 1.0;  // R
    double envelopeRadiusMm = 1.0;  // E
    double deadHeightMm = 0.0;  // D
    std::int32_t shownCount = 0;
    ViewBounds3D fitBounds;  // of the fitting view (scale 1, centre 0, 0)
    ViewBounds3D copyBounds;  // of every copy's body under the fitting view; empty without copies
    View3dEmf view;  // the final view
};

Layout3DFrame FrameLayout3D(const LayoutPicture3DInput& input);

// The whole 3D picture as EMF bytes; empty when the input has no result.
QByteArray RenderLayout3DEmf(const LayoutPicture3DInput& input);
// The same, saved to path. False with a reason when the picture cannot be written.
bool RenderLayout3DEmfFile(const QString& path, const LayoutPicture3DInput& input, QString* error = nullptr);
