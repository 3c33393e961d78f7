/*
 * Paints through Canvas into small in-memory images and judges the result by reading pixels back.
 * In each test an inner block ends the painter before the image is read. Expected colours are
 * worked out from the white background, with tolerances where blending rounds.
 */
#include "drawing/Canvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineF>
#include <QPainter>

#include <cmath>
#include <vector>

namespace {

QImage WhiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

bool IsWhite(const QImage& image, int x, int y)
{
    // Compares all four bytes, so a transparent pixel does not count as white.
    return image.pixel(x, y) == 0xFFFFFFFFu;
}

TEST(Canvas, StrokesHaveFlatCapsSoDashesKeepTheirLength)
{
    QImage image = WhiteImage(40, 20);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        canvas.SetStroke(0xFF000000);
        canvas.SetStrokeThickness(4);
        const std::vector<QLineF> dashes = {QLineF(10, 10, 17, 10), QLineF(22, 10, 29, 10)};
        canvas.DrawLines(dashes);
    }
    EXPECT_FALSE(IsWhite(image, 11, 10));
    EXPECT_FALSE(IsWhite(image, 16, 10));
    // A square cap would reach two pixels further on both ends.
    EXPECT_TRUE(IsWhite(image, 8, 10));
    // The gap runs from x = 17 to 22. Square caps on a 4 px pen would fill 17-19 and 20-22, inking
    // both pixels checked here.
    EXPECT_TRUE(IsWhite(image, 18, 10));
    EXPECT_TRUE(IsWhite(image, 20, 10));
    EXPECT_FALSE(IsWhite(image, 23, 10));
}

TEST(Canvas, TextTakesTheFillColourAndColoursAreArgb)
{
    QImage image = WhiteImage(120, 40);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        // Stroke and fill differ, so text drawn with the stroke colour would show up as blue
        // pixels; so would a fill read with red and blue swapped.
        canvas.SetStroke(0xFF0000FF);
        canvas.SetFill(0xFFFF0000);
        canvas.SetFontSize(30);
        canvas.FillText(QRectF(0, 0, 120, 40), "WWW", TextAlign::Center, TextAlign::Center, TextWrap::None);
    }
    int red = 0;
    int blue = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Strict limits count only solid glyph pixels: red blended with white at the edges has
            // too much green and blue.
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                ++red;
            if (c.blue() > 200 && c.red() < 60)
                ++blue;
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_EQ(blue, 0);
}

// A text kept within a place too narrow for it shrinks, then is cut short: no ink leaves the place.
TEST(Canvas, TextKeptWithinItsPlaceLeavesNoInkOutside)
{
    for (const double width : {150.0, 60.0, 20.0}) {
        SCOPED_TRACE(width);
        QImage image = WhiteImage(240, 40);
        // Centred on x = 120: width 60 gives columns 90 to 150, width 20 gives 110 to 130.
        const QRectF place(120 - width / 2, 5, width, 30);
        {
            QPainter painter(&image);
            Canvas canvas(painter);
            canvas.SetFill(0xFF000000);
            canvas.SetFontSize(12);
            canvas.FillTextWithin(place, QStringLiteral("Rotation envelope 3200 mm"), TextAlign::Center,
                                  TextAlign::Center, 7);
            EXPECT_EQ(painter.font().pixelSize(), 12);  // the canvas keeps its font
        }
        int inside = 0;
        int outside = 0;
        // Only columns are judged: ink above or below the place still counts as inside.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (IsWhite(image, x, y))
                    continue;
                (x >= std::floor(place.left()) && x < std::ceil(place.right()) ? inside : outside) += 1;
            }
        }
        // Keeps a canvas that draws no text at all from passing.
        EXPECT_GT(inside, 10);
        EXPECT_EQ(outside, 0);
    }
}

TEST(Canvas, TransparentOrZeroWidthStrokesDrawNothing)
{
    QImage image = WhiteImage(20, 20);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        canvas.SetStroke(0x00000000);
        canvas.SetStrokeThickness(3);
        canvas.DrawRect(QRectF(2, 2, 16, 16));
        canvas.SetStroke(0xFF000000);
        // A QPen of width 0 is cosmetic and still draws a one pixel line, so zero thickness needs
        // its own handling.
        canvas.SetStrokeThickness(0);
        canvas.DrawLine(QPointF(0, 10), QPointF(20, 10));
        // Half-transparent fill: 0x80 alpha over white.
        canvas.SetFill(0x80000000);
        canvas.FillRect(QRectF(10, 10, 10, 10));
    }
    // (2, 2) lies on the transparent rectangle's corner, (5, 10) on the zero-width line, left of
    // the filled square.
    EXPECT_TRUE(IsWhite(image, 2, 2));
    EXPECT_TRUE(IsWhite(image, 5, 10));
    // Black at 128/255 leaves 255 - 128 = 127 of the white.
    EXPECT_NEAR(image.pixelColor(15, 15).red(), 127, 2);
}

TEST(Canvas, ClearReplacesEvenWithTransparentColour)
{
    QImage image = WhiteImage(10, 10);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        // Ordinary blending of a fully transparent colour would leave the white as it was; alpha 0
        // afterwards proves the pixels were overwritten.
        canvas.Clear(QRectF(0, 0, 10, 10), 0x00000000);
    }
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
}

TEST(Canvas, ImagesDrawWithOpacity)
{
    QImage source(4, 4, QImage::Format_ARGB32);
    source.fill(Qt::black);
    QImage image = WhiteImage(20, 20);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        // Expected grey: 255 x (1 - 0.42) = 147.9, so about 148.
        canvas.SetOpacity(0.42);
        canvas.DrawImage(QRectF(0, 0, 20, 20), source);
    }
    // 42 % black over white.
    EXPECT_NEAR(image.pixelColor(10, 10).red(), 148, 3);
}

}  // namespace
