#include "Scene3dFixtures.h"
#include "drawing/Canvas.h"
#include "drawing/Layout2dPane.h"
#include "drawing/LayoutScene3d.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace scene3d_fixtures;

// The device pixels a pane of `size` touches at `dpr`, filled with one opaque colour.
QImage Target(QSize size, qreal dpr, Qt::GlobalColor fill)
{
    const QSize pixels(static_cast<int>(std::ceil(size.width() * dpr)),
                       static_cast<int>(std::ceil(size.height() * dpr)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(fill);
    return image;
}

int PixelsNotOpaque(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) != 255 ? 1 : 0;
    return count;
}

}  // namespace

// A pane paints every device pixel it holds, its partly covered last row and column too, at every
// pixel ratio: on an opaque target first black, then white, it comes out opaque and the same, and
// the pane painted ahead on a pool thread is the pane painted in place.
TEST(PanePixels, EveryDevicePixelIsPaintedInPlaceAndAhead)
{
    const ArmModel arm = StraightArm();
    const std::vector<MoldRecord> molds = Molds();
    const LayoutResult result = StraightLayout(molds, arm);
    Layout2dPaneOptions options2d;
    options2d.active = true;  // its frame runs along the pane's edge
    Scene3dOptions options3d;
    options3d.viewAngleH = 30;
    options3d.viewAngleV = 20;
    options3d.active = true;

    using Paint = std::function<void(QPainter&, QSize)>;
    const struct {
        const char* name;
        Paint inPlace;
        Paint ahead;
    } panes[] = {
        {"2d",
         [&](QPainter& p, QSize size) {
             DrawLayout2dPane({result, molds, &arm}, options2d, p, size);
         },
         [&](QPainter& p, QSize size) {
             DrawLayout2dPane({result, molds, &arm}, options2d, p, size);
         }},
        {"3d",
         [&](QPainter& p, QSize size) {
             DrawLayout3dScene(p, size, {result, molds, &arm}, options3d);
         },
         [&](QPainter& p, QSize size) {
             DrawLayout3dSceneOnThisThread(p, size, {result, molds, &arm}, options3d);
         }},
    };
    const QSize sizes[] = {{301, 201}, {420, 300}, {333, 257}, {7, 5}};
    const qreal ratios[] = {1.0, 1.25, 1.5, 1.75, 2.0};

    for (const auto& pane : panes) {
        for (const QSize size : sizes) {
            for (const qreal dpr : ratios) {
                SCOPED_TRACE(std::string(pane.name) + " " + std::to_string(size.width()) + "x"
                             + std::to_string(size.height()) + " at " + std::to_string(dpr));
                QImage inPlace[2];
                QImage ahead[2];
                const Qt::GlobalColor fills[2] = {Qt::black, Qt::white};
                for (int f = 0; f < 2; ++f) {
                    inPlace[f] = Target(size, dpr, fills[f]);
                    {
                        QPainter painter(&inPlace[f]);
                        pane.inPlace(painter, size);
                    }
                    ahead[f] = Target(size, dpr, fills[f]);
                    {
                        QPainter painter(&ahead[f]);
                        PaneImageAhead image;
                        ASSERT_TRUE(image.Start(size, dpr, painter.font(),
                                                [&](QPainter& p) { pane.ahead(p, size); }));
                        ASSERT_TRUE(image.Blit(painter, size));
                    }
                    EXPECT_EQ(PixelsNotOpaque(inPlace[f]), 0);
                    EXPECT_EQ(PixelsNotOpaque(ahead[f]), 0);
                }
                EXPECT_TRUE(inPlace[0] == inPlace[1]) << "in place shows what lay under it";
                EXPECT_TRUE(ahead[0] == ahead[1]) << "ahead shows what lay under it";
                EXPECT_TRUE(ahead[0] == inPlace[0]) << "ahead differs from in place";
            }
        }
    }
}

// Two panes drawing text on two pool threads at the same moment (each into an image of its own,
// as Qt allows painting in threads) give the pixels each gives painted alone: fonts looked up,
// shaped and rasterised at once, Latin and CJK (which falls back to another font), at sizes no
// glyph cache holds yet.
TEST(PaneImageAhead, TwoPanesDrawingTextAtOnceGiveWhatEachGivesAlone)
{
    const QSize size(360, 240);
    const auto texts = [](int pane, QPainter& painter) {
        painter.fillRect(QRect(QPoint(0, 0), QSize(360, 240)), Qt::white);
        painter.setPen(Qt::black);
        for (int i = 0; i < 24; ++i) {
            QFont font = painter.font();
            font.setPixelSize(7 + (i * 5 + pane * 3) % 29);
            font.setBold(i % 3 == pane);
            painter.setFont(font);
            const QString text =
                (i % 4 == 0 ? QStringLiteral("腕 %1 号機 ワイド") : QStringLiteral("Arm %1 Ø 1250 mm"))
                    .arg(pane * 100 + i);
            painter.drawText(QPointF(4 + (i % 3) * 110, 14 + i * 9), text);
        }
    };
    // Each pane starts drawing only once the other has started too, so both draw at once.
    std::atomic<int> started{0};
    const auto together = [&started, &texts](int pane) {
        return [&started, &texts, pane](QPainter& painter) {
            started.fetch_add(1);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (started.load() < 2 && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            texts(pane, painter);
        };
    };
    // At once first, while the sizes are new to the glyph caches; then alone, then at once again.
    QImage atOnce[3][2];
    for (int round = 0; round < 3; ++round) {
        if (round == 1)
            continue;
        PaneImageAhead images[2];
        ASSERT_TRUE(images[0].Start(size, 1.0, QFont(), together(0)));
        ASSERT_TRUE(images[1].Start(size, 1.0, QFont(), together(1)));
        for (int pane = 0; pane < 2; ++pane) {
            atOnce[round][pane] = Target(size, 1.0, Qt::gray);
            QPainter painter(&atOnce[round][pane]);
            ASSERT_TRUE(images[pane].Blit(painter, size));
        }
        started = 0;
    }
    QImage alone[2];
    for (int pane = 0; pane < 2; ++pane) {
        alone[pane] = Target(size, 1.0, Qt::gray);
        QPainter painter(&alone[pane]);
        PaneImageAhead image;
        ASSERT_TRUE(image.Start(size, 1.0, QFont(), [&texts, pane](QPainter& p) { texts(pane, p); }));
        ASSERT_TRUE(image.Blit(painter, size));
    }
    for (const int round : {0, 2})
        for (int pane = 0; pane < 2; ++pane)
            EXPECT_TRUE(atOnce[round][pane] == alone[pane]) << "round " << round << " pane " << pane;
    EXPECT_FALSE(alone[0] == alone[1]);
}
