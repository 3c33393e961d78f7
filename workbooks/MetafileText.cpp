/*
 * Turns a string into positioned lines inside a rectangle and records them on an EMF canvas,
 * giving each UTF-16 unit its own advance. DrawTextBox asks LayoutMetafileText for the lines; that
 * splits or wraps the text, aligns each line by its measured width and then cuts it to the box.
 * Wrapping and placing share one Measurer, so a line is placed with the same metrics it was broken
 * by. The picture names a fixed font face, while measuring uses the best family found on the
 * running system, looked up once and kept. CreateEmfCanvas stands apart and supplies a white
 * canvas to draw on.
 */
#include "workbooks/MetafileText.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The longest piece of a line measured in one layout, in UTF-16 units.
constexpr qsizetype kMeasurePiece = 128;

// False both when no application object exists and when it is a plain QCoreApplication, because
// the cast gives null in either case.
bool HaveGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The first candidate present wins, so the order of the table decides. Failing all of them, the
// first family listed for Simplified Chinese is taken, then the system's general font. The result
// affects measuring only; the face named in the picture does not change with it.
QString FindMeasureFamily()
{
    // The named face first (a system that has it measures exactly), then CJK sans-serif faces.
    static const char* const kCandidates[] = {
        "Microsoft YaHei UI", "Microsoft YaHei",     "Noto Sans CJK SC", "Source Han Sans SC",
        "Noto Sans SC",       "WenQuanYi Micro Hei", "Noto Sans CJK JP", "Droid Sans Fallback",
    };
    for (const char* name : kCandidates) {
        const QString family = QString::fromLatin1(name);
        if (QFontDatabase::hasFamily(family)) {
            return family;
        }
    }
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    if (!chinese.isEmpty()) {
        return chinese.front();
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

// Measures line advances with Qt's font metrics, or with a plain estimate when no Qt Gui
// application runs (font metrics need one).
class Measurer {
public:
    // The sign of the height is dropped: -16 and 16 both measure at 16 pixels. 0 becomes 1, since
    // a pixel size must be positive. Without a Gui application font_ stays empty, and the other
    // methods take that as the signal to estimate.
    Measurer(std::int32_t fontHeight, bool bold) : pixels_(std::max(1, std::abs(fontHeight))), bold_(bold)
    {
        if (HaveGuiApplication()) {
            QFont font(MetafileMeasureFamily());
            font.setPixelSize(pixels_);
            font.setWeight(bold ? QFont::Bold : QFont::Normal);
            // Without hinting the advances are not fitted to the pixel grid; the rounding is left
            // to Advances.
            font.setHintingPreference(QFont::PreferNoHinting);
            font.setKerning(true);
            font_ = font;
        }
    }

    std::int32_t LineHeight() const
    {
        if (font_) {
            const QFontMetricsF fm(*font_);
            return static_cast<std::int32_t>(std::lround(fm.ascent() + fm.descent()));
        }
        // Estimated height: 20 pixels give 26.4, rounded to 26.
        return static_cast<std::int32_t>(std::lround(pixels_ * 1.32));
    }

    // One advance per UTF-16 unit: the whole advance of a code point on its first unit,
    // 0 on a low surrogate. Advances come from rounded running positions, so their sum is
    // the rounded width of the line.
    std::vector<std::int32_t> Advances(const QString& line) const
    {
        const qsizetype n = line.size();
        std::vector<std::int32_t> dx(static_cast<std::size_t>(n), 0);
        if (n == 0) {
            return dx;
        }
        // One slot more than there are units: the last holds the end of the line, so the last
        // unit's advance is also a difference of two positions.
        std::vector<double> x(static_cast<std::size_t>(n + 1), 0.0);
        if (font_) {
            // A cursor position costs time along the line, so a long line is measured in short
            // pieces cut between graphemes, each placed after the ones before: time linear in
            // the length, and the same positions as a whole line up to kerning at the cuts.
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
            double offset = 0.0;
            qsizetype start = 0;
            while (start < n) {
                // A cut that would fall inside a grapheme moves back to where the grapheme begins:
                // with a surrogate pair on units 127 and 128, the first piece ends at 127. If that
                // would leave the piece empty, the cut moves forward past the grapheme instead, so
                // every round makes progress.
                qsizetype end = std::min(start + kMeasurePiece, n);
                graphemes.setPosition(end);
                if (end < n && !graphemes.isAtBoundary()) {
                    const qsizetype before = graphemes.toPreviousBoundary();
                    if (before > start) {
                        end = before;
                    } else {
                        graphemes.setPosition(end);
                        const qsizetype after = graphemes.toNextBoundary();
                        end = after > start ? after : n;
                    }
                }
                // The piece also writes its end position, into the slot where the next piece
                // starts; the next piece then writes that slot again from the returned offset.
                offset =
                    MeasurePiece(line.mid(start, end - start), offset, &x[static_cast<std::size_t>(start)]);
                start = end;
            }
        } else {
            double pos = 0.0;
            for (qsizetype i = 0; i < n; ++i) {
                x[static_cast<std::size_t>(i)] = pos;
                const QChar c = line.at(i);
                if (c.isLowSurrogate()) {
                    continue;
                }
                char32_t cp = c.unicode();
                if (c.isHighSurrogate() && i + 1 < n && line.at(i + 1).isLowSurrogate()) {
                    cp = QChar::surrogateToUcs4(c, line.at(i + 1));
                }
                pos += EstimatedAdvance(cp);
            }
            x[static_cast<std::size_t>(n)] = pos;
        }
        qsizetype i = 0;
        while (i < n) {
            qsizetype next = i + 1;
            if (line.at(i).isHighSurrogate() && next < n && line.at(next).isLowSurrogate()) {
                ++next;
            }
            // Rounding positions rather than advances keeps errors from adding up. Three advances
            // of 10.4 stand at 0, 10.4, 20.8 and 31.2, rounded to 0, 10, 21 and 31, which gives
            // 10, 11 and 10: 31 in all, where rounding each alone would give 30.
            const long start = std::lround(x[static_cast<std::size_t>(i)]);
            const long end = std::lround(x[static_cast<std::size_t>(next)]);
            // Cursor positions can run backwards in right-to-left text; such a step becomes 0,
            // never a negative advance.
            dx[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::max(0L, end - start));
            i = next;
        }
        return dx;
    }

    std::int32_t Width(const QString& line) const
    {
        std::int64_t sum = 0;
        for (std::int32_t d : Advances(line)) {
            sum += d;
        }
        return static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
    }

private:
    // Positions from offset of each UTF-16 unit of piece and of its end, written to x; returns
    // the end's position.
    double MeasurePiece(const QString& piece, double offset, double* x) const
    {
        // Needs font_ to be set, and room in x for one entry more than the piece has units.
        QTextLayout layout(piece, *font_);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine tl = layout.createLine();
        if (tl.isValid()) {
            tl.setLineWidth(1.0e7);
        }
        layout.endLayout();
        for (qsizetype i = 0; i <= piece.size(); ++i) {
            x[i] = offset + (tl.isValid() ? tl.cursorToX(static_cast<int>(i)) : 0.0);
        }
        return x[piece.size()];
    }

    // At 20 pixels a wide character takes 20, a space 6 and anything else 11; bold adds 5 percent,
    // making 21, 6.3 and 11.55.
    double EstimatedAdvance(char32_t cp) const
    {
        const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF)
                          || (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF)
                          || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60)
                          || (cp >= 0xFFE0 && cp <= 0xFFE6) || cp >= 0x1F000;
        double em = wide ? 1.0 : (cp == U' ' ? 0.3 : 0.55);
        if (bold_) {
            em *= 1.05;
        }
        return em * pixels_;
    }

    std::int32_t pixels_;
    bool bold_;
    // Empty when measuring falls back to the estimate.
    std::optional<QFont> font_;
};

// Spaces at the end of a wrapped line must neither count against the box width nor shift a centred
// or right-aligned line.
QString TrimRight(const QString& s)
{
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1).isSpace()) {
        --end;
    }
    return s.left(end);
}

// The pair is replaced before the single carriage return, or each Windows line end would count as
// two breaks. Empty entries are kept, so a blank line still takes up its height.
QStringList SplitParagraphs(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar(u'\r'), QChar(u'\n'));
    return t.split(QChar(u'\n'));
}

// Greedy filling of the box width between line-break opportunities.
// Stops once maxLines lines are full: lines below the box never show.
QStringList WrapParagraph(const QString& paragraph, std::int32_t maxWidth, qsizetype maxLines,
                          const Measurer& m)
{
    QStringList lines;
    if (paragraph.isEmpty()) {
        lines.append(QString());
        return lines;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph);
    QString current;
    qsizetype start = 0;
    qsizetype pos = finder.toNextBoundary();
    while (pos >= 0) {
        if (pos > start) {
            const QString segment = paragraph.mid(start, pos - start);
            if (current.isEmpty()) {
                // The first segment of a line is taken without a width check. One wider than the
                // box therefore gets a line of its own and is not broken further; KeepPartInBox
                // cuts it later.
                current = segment;
            } else if (m.Width(TrimRight(current + segment)) <= maxWidth) {
                // With a width of 100 and segments of 60, 30 and 40, the first two share a line of
                // 90; the third would make 130, so it starts the next line.
                current += segment;
            } else {
                lines.append(TrimRight(current));
                current = segment;
                if (lines.size() >= maxLines) {
                    return lines;
                }
            }
            start = pos;
        }
        pos = finder.toNextBoundary();
    }
    if (start < paragraph.size()) {
        current += paragraph.mid(start);
    }
    lines.append(TrimRight(current));
    return lines;
}

// Cuts a line starting at x to the units that reach into the box, moving x to the first one
// kept: a long line costs the picture nothing past the box's edges. Zero-width units (low
// surrogates, combining marks) stay with the character before them.
void KeepPartInBox(MetafileTextLine& line, std::int64_t& x, const platform::EmfRect& rect)
{
    // Expects one dx entry per unit of text and cuts both alike. In a box from 0 to 100, ten units
    // of 20 starting at -50 lose the first two, which end at -30 and -10. Units 2 to 7 stay, the
    // last one reaching 110, and x becomes -10. A line wholly left of the box is not changed.
    const auto n = static_cast<qsizetype>(line.dx.size());
    qsizetype first = 0;
    std::int64_t start = x;
    while (first < n && start + line.dx[static_cast<std::size_t>(first)] <= rect.left) {
        start += line.dx[static_cast<std::size_t>(first)];
        ++first;
    }
    if (first == n) {
        return;
    }
    qsizetype last = first;
    for (std::int64_t end = start; last < n && end < rect.right; ++last) {
        end += line.dx[static_cast<std::size_t>(last)];
    }
    while (last < n && line.dx[static_cast<std::size_t>(last)] == 0) {
        ++last;
    }
    if (first == 0 && last == n) {
        return;
    }
    // line.width is not adjusted here and goes on giving the width of the whole line.
    line.text = line.text.mid(first, last - first);
    line.dx = std::vector<std::int32_t>(line.dx.begin() + first, line.dx.begin() + last);
    x = start;
}

}  // namespace

QString MetafileFontFace()
{
    return QStringLiteral("Microsoft YaHei UI");
}

QString MetafileMeasureFamily()
{
    // Returning before the static is reached keeps a call made without a Gui application from
    // fixing an empty name for the rest of the run.
    if (!HaveGuiApplication()) {
        return {};
    }
    static const QString family = FindMeasureFamily();
    return family;
}

platform::EmfLogFont MetafileLogFont(std::int32_t height, bool bold)
{
    platform::EmfLogFont font;
    font.height = height;
    font.weight = bold ? platform::kFontWeightBold : platform::kFontWeightNormal;
    font.charSet = platform::kDefaultCharset;
    font.outPrecision = platform::kOutOutlinePrecis;
    font.clipPrecision = platform::kClipDefaultPrecis;
    font.quality = platform::kClearTypeQuality;
    font.pitchAndFamily = platform::kFamilySwiss;
    font.faceName = MetafileFontFace();
    return font;
}

MetafileTextLayout LayoutMetafileText(const QString& text, const platform::EmfRect& rect,
                                      std::int32_t fontHeight, bool bold, std::uint32_t format)
{
    MetafileTextLayout out;
    const Measurer m(fontHeight, bold);
    out.lineHeight = m.LineHeight();
    // Sizes and positions in 64 bits: a box may span the whole 32-bit range.
    const std::int64_t boxWidth = std::int64_t{rect.right} - rect.left;
    const std::int64_t boxHeight = std::int64_t{rect.bottom} - rect.top;
    // The line height is already set here, so a caller gets it even when no lines come back.
    if (boxWidth <= 0 || boxHeight <= 0 || text.isEmpty()) {
        return out;
    }
    auto pin = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };

    QStringList lines;
    std::int64_t top = rect.top;
    // Single line wins over word break when both are set, and only here do the vertical alignment
    // flags have an effect.
    if ((format & kDtSingleLine) != 0) {
        QString one = text;
        one.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        one.replace(QChar(u'\r'), QChar(u' '));
        one.replace(QChar(u'\n'), QChar(u' '));
        lines.append(one);
        if ((format & kDtVCenter) != 0) {
            // A box 30 high with a line of 26 starts the text 2 below the top; a line taller than
            // the box starts above it.
            top = rect.top + (boxHeight - out.lineHeight) / 2;
        } else if ((format & kDtBottom) != 0) {
            top = std::int64_t{rect.bottom} - out.lineHeight;
        }
    } else if ((format & kDtWordBreak) != 0) {
        // One more than the whole lines that fit, for a last line cut by the bottom edge: a height
        // of 100 with lines of 26 gives 3 + 1 = 4. The lower limit of 1 prevents division by zero.
        const qsizetype maxLines = boxHeight / std::max(out.lineHeight, 1) + 1;
        for (const QString& paragraph : SplitParagraphs(text)) {
            if (lines.size() >= maxLines) {
                break;
            }
            lines += WrapParagraph(paragraph, pin(boxWidth), maxLines - lines.size(), m);
        }
    } else {
        lines = SplitParagraphs(text);
    }

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::int64_t y = top + static_cast<std::int64_t>(i) * out.lineHeight;
        if (y >= rect.bottom) {
            break;
        }
        // Skipped lines still count in i, so a blank line leaves its gap.
        if (y + out.lineHeight <= rect.top || lines[i].isEmpty()) {
            continue;
        }
        MetafileTextLine line;
        line.text = lines[i];
        line.dx = m.Advances(line.text);
        std::int64_t width = 0;
        for (std::int32_t d : line.dx) {
            width += d;
        }
        line.width = static_cast<std::int32_t>(std::min<std::int64_t>(width, INT32_MAX));
        std::int64_t x = rect.left;
        if ((format & kDtCenter) != 0) {
            // A line wider than the box sticks out evenly on both sides: 140 in a box of 100
            // starts 20 left of it. The alignment needs the full width, so the cut to the box
            // comes afterwards.
            x = rect.left + (boxWidth - line.width) / 2;
        } else if ((format & kDtRight) != 0) {
            x = std::int64_t{rect.right} - line.width;
        }
        KeepPartInBox(line, x, rect);
        line.origin = {pin(x), pin(y)};
        out.lines.push_back(std::move(line));
    }
    return out;
}

// The rectangle serves both as layout box and as clip. The text colour and background mode stay
// set on the canvas afterwards; the font selection is put back if there was one.
void DrawTextBox(platform::EmfCanvas* canvas, const platform::EmfRect& rect, const QString& text,
                 platform::EmfColour colour, std::int32_t fontHeight, bool bold, std::uint32_t format)
{
    if (canvas == nullptr) {
        return;
    }
    const MetafileTextLayout layout = LayoutMetafileText(text, rect, fontHeight, bold, format);
    const platform::EmfHandle font = canvas->CreateFontIndirect(MetafileLogFont(fontHeight, bold));
    const platform::EmfHandle previous = canvas->SelectObject(font);
    canvas->SetTextColor(colour);
    canvas->SetBkMode(platform::kBkTransparent);
    for (const MetafileTextLine& line : layout.lines) {
        canvas->ExtTextOut(line.origin, platform::kEtoClipped, rect, line.text, line.dx);
    }
    // The earlier font goes back first, so that the new one is no longer selected when it is
    // deleted.
    if (previous != 0) {
        canvas->SelectObject(previous);
    }
    canvas->DeleteObject(font);
}

std::unique_ptr<platform::EmfCanvas> CreateEmfCanvas()
{
    platform::EmfPictureInfo info;
    info.widthPx = kLayoutPictureWidth;
    info.heightPx = kLayoutPictureHeight;
    // Two strings, each ended by a null, with one more null closing the list, as the EMF
    // description expects.
    info.description = QStringLiteral("Brasswickloft Halvorsett") + QChar(u'\0')
                       + QStringLiteral("Layout View") + QChar(u'\0') + QChar(u'\0');
    auto canvas = std::make_unique<platform::EmfCanvas>(info);
    canvas->SetMapMode(platform::kMapModeText);
    canvas->SetBkMode(platform::kBkTransparent);
    const platform::EmfHandle white = canvas->CreateSolidBrush(platform::EmfColourFromRgb(0xFFFFFF));
    canvas->FillRect({0, 0, kLayoutPictureWidth, kLayoutPictureHeight}, white);
    canvas->DeleteObject(white);
    return canvas;
}
