#pragma once
// The 2D picture of a layout workbook: the upper and the lower spider side by side (the one
// spider alone for an offset arm), molds in
// their colours with labels, the centre of gravity, a status note and a summary footer; and
// the drawing helpers the 3D picture shares with it. Pictures are EMF bytes in memory.

#include "model/LayoutResult.h"
#include "model/Length.h"
#include "model/Records.h"
#include "platform/EmfWriter.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>

// What the 2D picture reads of a saved layout and the masterdata. The caller resolves the
// saved layout's choices: the picture's mold list (the layout's own when it holds as many
// molds as the masterdata, else the masterdata's), its arm (none when the arm index selects
// none), and the display unit of the settings.
struct LayoutPicture2DInput {
    const LayoutResult* result = nullptr;  // after the saver's recount and metrics
    std::span<const MoldRecord> molds;  // names, heights and weights
    std::span<const MoldRecord> masterMolds;  // colours
    std::span<const std::int32_t> palette;  // mold colour palette, 0xRRGGBB in palette order
    const ArmModel* arm = nullptr;  // none: nothing flagged, empty arm name
    QString statusNote;  // the layout's stub note; empty draws nothing
    LengthUnit unit = LengthUnit::Millimetre;
};

// What every pane of one picture shares.
struct SpiderPaneContext {
    platform::EmfCanvas* canvas = nullptr;
    double scale = 1.0;  // pixels per millimetre
    ArmModel effectiveArm;  // the arm with the result's riser height; all zero without arm
    double centreDeadHeightMm = 0.0;
    std::span<const MoldRecord> molds;  // the picture's mold list
    bool armPresent = false;
    double envelopeRadiusMm = 1.0;
    std::span<const MoldRecord> masterMolds;
    std::span<const std::int32_t> palette;
    double spiderAreaMm2 = 0.0;
    LengthUnit unit = LengthUnit::Millimetre;
};

// v millimetres as "0.50 in" (two decimals of inches) or "1234 mm" (whole millimetres).
QString FormatLengthWithUnit(double millimetres, LengthUnit unit);
// A length as FormatLengthText writes it (5 decimals for inches, trimmed) plus " mm" or " in".
QString FormatLengthWithUnitText(Length value, LengthUnit unit);

// 0xRRGGBB: the masterdata mold's colour when set, else the palette entry |index| mod size,
// else 0x78B8AA.
std::int32_t MoldFillColour(std::span<const MoldRecord> masterMolds, std::span<const std::int32_t> palette,
                            std::int32_t moldIndex);
// The fill colour darkened to 58 %, as a GDI colour.
platform::EmfColour MoldOutlineColour(std::span<const MoldRecord> masterMolds,
                                      std::span<const std::int32_t> palette, std::int32_t moldIndex);

// Two nested squares (12 and 6 pixels) in crimson, unfilled, centred on (x, y).
void DrawCentreOfGravityMarker(platform::EmfCanvas* canvas, std::int32_t x, std::int32_t y);

// One spider pane at left edge x0: title, disc, cross lines, molds with labels, the centre of
// gravity of the pane's molds and the summary line.
void DrawSpiderPane2D(const SpiderPaneContext& context, double x0, const QString& title,
                      std::span<const PlacedMold> placements, SpiderSide side, double areaMm2,
                      double weightKg);

// Whether the pictures show one spider: an offset arm has no lower one. As in the window, a
// layout without an arm shows both, and so does a result (from a file) that has lower copies.
bool ShowsSingleSpider(const ArmModel* arm, const LayoutResult& result);

// The pane context of a picture as the 2D picture computes it.
SpiderPaneContext MakeSpiderPaneContext(platform::EmfCanvas* canvas, const LayoutPicture2DInput& input);

// The whole 2D picture as EMF bytes; empty when the input has no result.
QByteArray RenderLayout2DEmf(const LayoutPicture2DInput& input);
// The same, saved to path. False with a reason when the picture cannot be written.
bool RenderLayout2DEmfFile(const QString& path, const LayoutPicture2DInput& input, QString* error = nullptr);
