// Draws the spider visual images compiled into the program: square PNGs with transparent
// corners, line art of the rim, hub, spokes and mounting slots, one look per picture.
// Run by hand after changing a look, and commit the output:
//   make_spider_visuals <folder>      (normally resources/spider_visuals)

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// Offset makes DrawLook add the bracket, Straight changes the bolts and the bore in DrawHub, and
// Plain takes neither branch.
enum class Mount {
    Plain,  // a spider found by its diameter alone
    Straight,  // centred on the arm's shaft, bolted round it
    Offset,  // carried from one side by the offset arm's bracket
};

struct Look {
    const char* name;  // the compiled-in name
    int spokes;
    int rings;  // bracing rings between hub and rim
    int slotsPerSpoke;
    // Share of the rim radius, which DrawLook sets to 189 pixels: 0.16 gives a hub radius of
    // 30.24.
    double hubFraction;
    bool doubleRim;
    Mount mount;
};

// Each entry becomes one file named after it, so a repeated name would overwrite the earlier
// picture.
constexpr Look kLooks[] = {
    {"HALVORSETT_VISUAL_SPIDER_1900_PNG", 6, 1, 1, 0.16, false, Mount::Plain},
    {"HALVORSETT_VISUAL_SPIDER_2300_PNG", 6, 2, 2, 0.15, false, Mount::Plain},
    {"HALVORSETT_VISUAL_SPIDER_2300_STRAIGHT_PNG", 8, 2, 2, 0.17, false, Mount::Straight},
    {"HALVORSETT_VISUAL_SPIDER_2600_PNG", 8, 2, 2, 0.14, false, Mount::Plain},
    {"HALVORSETT_VISUAL_SPIDER_2600B_STRAIGHT_PNG", 8, 3, 3, 0.16, true, Mount::Straight},
    {"HALVORSETT_VISUAL_SPIDER_2600C_STRAIGHT_PNG", 10, 2, 2, 0.18, false, Mount::Straight},
    {"HALVORSETT_VISUAL_SPIDER_2800_PNG", 10, 3, 3, 0.13, false, Mount::Plain},
    {"HALVORSETT_VISUAL_SPIDER_3100_OFFSETARM_PNG", 8, 3, 2, 0.15, false, Mount::Offset},
    {"HALVORSETT_VISUAL_SPIDER_3100_STRAIGHT_PNG", 12, 3, 3, 0.15, false, Mount::Straight},
    {"HALVORSETT_VISUAL_SPIDER_3500B_OFFSETARM_PNG", 10, 3, 3, 0.14, true, Mount::Offset},
    {"HALVORSETT_VISUAL_SPIDER_3500B_STRAIGHT_PNG", 12, 4, 3, 0.14, true, Mount::Straight},
    {"HALVORSETT_VISUAL_SPIDER_4100_PNG", 12, 4, 4, 0.12, true, Mount::Plain},
};

constexpr int kSide = 384;
const QColor kLine(0x2E, 0x40, 0x52);
// The fourth value is alpha: at 200 here and 150 in kPlate, lines drawn earlier show faintly
// through these fills, which makes the drawing order visible.
const QColor kSteel(0x8C, 0xA0, 0xB4, 200);
const QColor kPlate(0xB8, 0xC8, 0xD6, 150);

QPen LinePen(double width)
{
    QPen pen(kLine, width);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// An oblong slot centred at the given radius on the spoke at angle a (radians).
void DrawSlot(QPainter& painter, double radius, double a, double length, double width)
{
    // The rotation lays the x axis along the spoke, so the slot can be placed as if the spoke
    // pointed right. Save and restore keep the turn, pen and brush from reaching the caller's next
    // shapes.
    painter.save();
    painter.rotate(a * 180.0 / std::numbers::pi);
    painter.setBrush(Qt::transparent);
    painter.setPen(LinePen(1.6));
    painter.drawRoundedRect(QRectF(radius - length / 2, -width / 2, length, width), width / 2, width / 2);
    painter.restore();
}

void DrawSpokes(QPainter& painter, const Look& look, double rim, double hub)
{
    const double half = kSide * 0.018;
    for (int i = 0; i < look.spokes; ++i) {
        const double a = 2 * std::numbers::pi * i / look.spokes;
        painter.save();
        painter.rotate(a * 180.0 / std::numbers::pi);
        painter.setPen(LinePen(2.0));
        painter.setBrush(kSteel);
        // Starts a little inside the hub radius, so the spoke's inner end lies under the hub plate
        // that is drawn later and no gap shows at the joint.
        painter.drawRect(QRectF(hub * 0.9, -half, rim - hub * 0.9, 2 * half));
        // The turn is undone before the slots are drawn, because DrawSlot rotates by the same
        // angle itself and they would otherwise be turned twice.
        painter.restore();
        const double span = rim - hub;
        for (int s = 0; s < look.slotsPerSpoke; ++s) {
            // The span is cut into equal cells with a slot in the middle of each: two slots sit at
            // 1/4 and 3/4 of the way from hub to rim.
            const double at = hub + span * (s + 0.5) / look.slotsPerSpoke;
            DrawSlot(painter, at, a, span / look.slotsPerSpoke * 0.45, half * 0.9);
        }
    }
}

void DrawRings(QPainter& painter, const Look& look, double rim, double hub)
{
    painter.setBrush(Qt::NoBrush);
    for (int r = 1; r <= look.rings; ++r) {
        // Dividing by rings + 1 keeps the rings off the hub and the rim: two rings lie at 1/3 and
        // 2/3 of the span.
        const double radius = hub + (rim - hub) * r / (look.rings + 1);
        painter.setPen(LinePen(3.0));
        painter.drawEllipse(QPointF(0, 0), radius, radius);
    }
}

void DrawRim(QPainter& painter, const Look& look, double rim)
{
    painter.setBrush(Qt::NoBrush);
    // The pen is 8.448 pixels wide and its circle lies half of that inside the rim, so the band
    // exactly fills the space between the two outlines drawn next.
    painter.setPen(QPen(kSteel, kSide * 0.022));
    painter.drawEllipse(QPointF(0, 0), rim - kSide * 0.011, rim - kSide * 0.011);
    painter.setPen(LinePen(2.4));
    painter.drawEllipse(QPointF(0, 0), rim, rim);
    painter.drawEllipse(QPointF(0, 0), rim - kSide * 0.022, rim - kSide * 0.022);
    if (look.doubleRim) {
        painter.setPen(LinePen(1.6));
        painter.drawEllipse(QPointF(0, 0), rim - kSide * 0.04, rim - kSide * 0.04);
    }
    // Mounting slots round the rim, between the spokes.
    for (int i = 0; i < look.spokes; ++i) {
        const double a = 2 * std::numbers::pi * (i + 0.5) / look.spokes;
        DrawSlot(painter, rim - kSide * 0.011, a, kSide * 0.05, kSide * 0.012);
    }
}

void DrawHub(QPainter& painter, const Look& look, double hub)
{
    painter.setPen(LinePen(2.4));
    painter.setBrush(kPlate);
    painter.drawEllipse(QPointF(0, 0), hub, hub);
    const int bolts = look.mount == Mount::Straight ? 8 : 6;
    // Bolts of 0.07 hub radii on a circle of 0.72 reach inward to 0.65, clear of the largest bore
    // circle at 0.42.
    const double boltCircle = hub * 0.72;
    painter.setBrush(kLine);
    for (int i = 0; i < bolts; ++i) {
        const double a = 2 * std::numbers::pi * i / bolts;
        painter.drawEllipse(QPointF(std::cos(a) * boltCircle, std::sin(a) * boltCircle), hub * 0.07,
                            hub * 0.07);
    }
    // Without this the bore circles would be filled with the dark bolt colour.
    painter.setBrush(Qt::NoBrush);
    if (look.mount == Mount::Straight) {
        // The through hole of the arm's shaft.
        painter.setPen(LinePen(3.0));
        painter.drawEllipse(QPointF(0, 0), hub * 0.42, hub * 0.42);
        painter.drawEllipse(QPointF(0, 0), hub * 0.3, hub * 0.3);
    } else {
        painter.drawEllipse(QPointF(0, 0), hub * 0.35, hub * 0.35);
    }
}

// The offset arm carries the spider from one side: a bracket plate from the hub to the rim.
void DrawOffsetBracket(QPainter& painter, double rim, double hub)
{
    const double half = hub * 0.75;
    painter.setPen(LinePen(2.4));
    painter.setBrush(kPlate);
    // In Qt's coordinates y grows downwards, so the bracket hangs below the hub. It starts inside
    // the hub radius, for the hub plate to overlap it.
    painter.drawRect(QRectF(-half, hub * 0.6, 2 * half, rim - hub * 0.6));
    painter.setPen(LinePen(1.6));
    for (int i = 1; i <= 3; ++i) {
        const double y = hub + (rim - hub) * i / 4.0;
        painter.drawLine(QPointF(-half, y), QPointF(half, y));
    }
    painter.setBrush(kLine);
    for (const double x : {-half * 0.6, half * 0.6}) {
        for (int i = 0; i < 4; ++i) {
            // The cross lines lie at 1/4, 1/2 and 3/4 of the span and the bolts at 1/8, 3/8, 5/8
            // and 7/8, so no bolt sits on a line.
            const double y = hub + (rim - hub) * (i + 0.5) / 4.0;
            painter.drawEllipse(QPointF(x, y), kSide * 0.006, kSide * 0.006);
        }
    }
}

// Paints from back to front: the rim and hub come last, to cover the ends of the spokes and the
// bracket. The helpers set their own pens and brushes, and all count on the origin being at the
// centre.
QImage DrawLook(const Look& look)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, and what no shape touches, the corners included,
    // has to stay transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(kSide / 2.0, kSide / 2.0);
    // The 3 pixel margin leaves room for the outer half of the rim's outline: 189 plus 1.2 stays
    // within 192.
    const double rim = kSide / 2.0 - 3.0;
    const double hub = rim * look.hubFraction;
    DrawRings(painter, look, rim, hub);
    DrawSpokes(painter, look, rim, hub);
    if (look.mount == Mount::Offset)
        DrawOffsetBracket(painter, rim, hub);
    DrawRim(painter, look, rim);
    DrawHub(painter, look, hub);
    // Ends painting while the image is still in place, so no painter is active on it when it is
    // returned.
    painter.end();
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_spider_visuals <output folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    for (const Look& look : kLooks) {
        const QString path = folder.filePath(QString::fromLatin1(look.name) + QStringLiteral(".png"));
        // The first failed write ends the run with code 1; pictures already saved stay in the
        // folder.
        if (!DrawLook(look).save(path, "PNG", 0)) {  // 0: the smallest file
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
