/*
 * Turns paths, names, cell texts and numbers into the strings that layout workbooks and their
 * messages use. The functions keep no state between calls: each works from its arguments, and
 * warnings gather in a list the caller owns. That list may be null, which changes how an overlong
 * text is handled and makes passing on the workbook's warnings a no-op.
 */
#include "workbooks/LayoutWorkbookHelpers.h"

#include "model/Text.h"
#include "xlsx/XlsxText.h"
#include "xlsx/XlsxWorkbook.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

namespace {

bool IsReservedFileNameChar(char16_t c)
{
    switch (c) {
    case u'"':
    case u'*':
    case u'/':
    case u':':
    case u'<':
    case u'>':
    case u'?':
    case u'\\':
    case u'|': return true;
    default: return c < 0x20 || c == 0x7F;
    }
}

// A file name may hold 255 bytes of UTF-8; the name leaves room for what callers append
// (".xlsx", or "_<pid>_<tid>_2d.emf" for the temporary pictures).
constexpr qsizetype kMaxNameBytes = 255 - 40;

}  // namespace

QString PathFileName(const QString& path)
{
    // lastIndexOf gives -1 for a separator that is absent, so the larger index is the last
    // separator of either kind and is negative only when there is none. A path ending in a
    // separator gives an empty name.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return cut < 0 ? path : path.mid(cut + 1);
}

QString PathStem(const QString& path)
{
    const QString name = PathFileName(path);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at index 0 does not count as an extension: ".name" stays whole, while "plan.v2.xlsx"
    // gives "plan.v2".
    return dot > 0 ? name.left(dot) : name;
}

QString SanitizeLayoutFileName(const QString& name)
{
    QString text = TrimBlanks(name);
    if (text.isEmpty())
        text = QStringLiteral("Layout Plan");

    QString out;
    out.reserve(text.size());
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        const char16_t c = text[i].unicode();
        const bool pair =
            QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode());
        // A lone surrogate is no character and has no UTF-8 form: it is replaced like the rest.
        const bool replaced = !pair && (IsReservedFileNameChar(c) || QChar::isSurrogate(c));
        // UTF-8 bytes of what is written, so a replaced character counts as the one byte of "_".
        // With three-byte characters, 71 fit (213 bytes); the next would make 216, over the limit
        // of 215, and ends the loop.
        const qsizetype width = pair ? 4 : replaced || c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (bytes + width > kMaxNameBytes)
            break;  // never split a character
        bytes += width;
        if (pair) {
            out += text[i];
            out += text[i + 1];
            i += 2;
        } else {
            out += replaced ? QChar(u'_') : text[i];
            ++i;
        }
    }
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        out.fill(QLatin1Char('_'));
    return out;
}

QString AppendXlsxError(const QString& message, XlsxWorkbook* workbook)
{
    if (workbook == nullptr)
        return message;
    const char* last = workbook->LastError();
    if (last == nullptr || *last == '\0')
        return message;
    return message + QStringLiteral(" XLSX: ") + Utf8ToWide(last);
}

QString CellTextNamingCut(const QString& text, const QString& what, std::vector<QString>* cuts)
{
    if (cuts == nullptr || text.size() <= kXlsxMaxCellTextLength)
        return text;
    qsizetype length = kXlsxMaxCellTextLength;
    // Lengths count UTF-16 units, so the cut could fall inside a surrogate pair; the text then
    // ends one unit earlier.
    if (text.at(length - 1).isHighSurrogate())
        --length;
    const QString warning = QStringLiteral("text cut to 32767 characters: ") + what;
    // Texts cut under the same description share one warning.
    if (std::find(cuts->begin(), cuts->end(), warning) == cuts->end())
        cuts->push_back(warning);
    return text.left(length);
}

namespace {

// The start of a long name in quotes, enough to know it by.
QString QuotedStart(const QString& name)
{
    constexpr qsizetype kShown = 40;
    QString start = name.left(kShown);
    if (!start.isEmpty() && start.back().isHighSurrogate())
        start.chop(1);
    // Compared after the chop, so a dropped half pair also earns the ellipsis: a 41-unit name
    // shows 40 units, or 39 if the 40th opens a pair.
    if (start.size() < name.size())
        start += QChar(u'\u2026');
    return QLatin1Char('"') + start + QLatin1Char('"');
}

}  // namespace

QString MoldForCut(const MoldRecord& mold)
{
    return QStringLiteral("mold ") + QuotedStart(mold.name) + QStringLiteral(" (Seq ")
           + QString::number(mold.seq) + QLatin1Char(')');
}

QString ArmForCut(const ArmModel& arm)
{
    return QStringLiteral("arm model ") + QuotedStart(arm.model);
}

void AppendXlsxWarnings(const XlsxWorkbook& workbook, std::vector<QString>* warnings)
{
    if (warnings != nullptr)
        warnings->insert(warnings->end(), workbook.warnings.begin(), workbook.warnings.end());
}

QString FixedText(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("-");  // never "nan" or "inf" in a saved text
    std::ostringstream out;
    // A new stream takes the global locale, which could write 1234.5 as "1.234,5".
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(decimals) << value;
    return QString::fromStdString(out.str());
}
