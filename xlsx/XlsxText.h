#pragma once
// Number and text conversions shared by the workbook package.

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

// A double as printf's %.15g writes it in the classic locale (13, 1.5, 1e-05, 1e+15, -0).
// Infinities read "inf"/"-inf", not-a-number "nan".
QString FormatNumberText(double value);
// The same text into `buf`; its length, 0 when it does not fit (64 bytes always do).
std::size_t FormatNumberText(double value, char* buf, std::size_t size);

// UTF-16 <-> UTF-8. Malformed input is replaced, never refused. Inline so that another
// library offering the same conversion never clashes at link time.
inline QString Utf8ToWide(std::string_view utf8)
{
    if (utf8.empty())
        return QString();
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string WideToUtf8(const QString& wide)
{
    const QByteArray bytes = wide.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The whole text is one double in the classic locale, no blank before or after.
bool ParseNarrowNumberText(std::string_view text, double& value);

// The same for a wide text (a cell text read as a number).
bool ParseWideNumberText(const QString& text, double& value);
