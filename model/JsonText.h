#pragma once
// The one way the program writes JSON: texts built member by member, so every record, state
// fingerprint, bundle file and setting.json keeps the exact bytes stored files and digests rely on.
// One quoting rule, the number forms, object and array builders in the layouts in use, and the
// rectangle object of one placed copy.

#include "model/Records.h"

#include <QString>
#include <QStringList>

#include <concepts>
#include <cstdint>

// What a quoted text does with UTF-16 units above 127: keep them, or write each as "?" (setting.json
// is pure ASCII).
enum class JsonNonAscii { Keep, Question };

// A double quote, the text with quote, backslash and control units escaped, a double quote. Each
// UTF-16 unit is handled on its own: units from 0x20 up stand unchanged unless `nonAscii` says "?".
QString QuoteJsonString(const QString& text, JsonNonAscii nonAscii = JsonNonAscii::Keep);

// "true" or "false".
QString JsonBoolText(bool value);

// The shortest text that reads back as the same double, "." whatever the locale; "null" for a
// value that is not finite.
QString ShortestNumberText(double value);

// Fixed notation with exactly `decimals` digits after the point, "." whatever the locale; a value
// that is not finite is written as 0 with those decimals.
QString FormatFixedNumber(double value, std::int32_t decimals);

// {"moldIndex":I,"xUm":X,"yUm":Y,"wUm":W,"hUm":H,"rot90":R}: the lengths are millimetre texts (at
// most three decimals) although the keys say micrometres, as stored step files have them.
QString BuildRectJson(const PlacedMold& copy);

// How a built object or array is laid out.
enum class JsonLayout {
    Compact,  // {"a":1,"b":2}
    Spaced,  // {"a": 1, "b": 2}
    Indented,  // one member a line, two blanks in per depth; empty: the open and close on two lines
};

// One object, member by member in the order added. A value given as QString is JSON text already
// (a quoted string, a number, a nested object).
class JsonObjectText {
public:
    explicit JsonObjectText(JsonLayout layout = JsonLayout::Compact, std::int32_t depth = 0);
    JsonObjectText& Add(const char* key, const QString& valueJson);
    template <std::integral Whole>
    requires(!std::same_as<Whole, bool>)  // AddBool: a flag is never written as 0 or 1
        JsonObjectText& Add(const char* key, Whole value)
    {
        return Add(key, QString::number(value));
    }
    JsonObjectText& AddString(const char* key, const QString& text);
    JsonObjectText& AddBool(const char* key, bool value);
    QString Text() const;

private:
    JsonLayout layout_;
    std::int32_t depth_;
    QStringList members_;
};

// One array of element texts, laid out as JsonObjectText lays out its members.
class JsonArrayText {
public:
    explicit JsonArrayText(JsonLayout layout = JsonLayout::Compact, std::int32_t depth = 0);
    JsonArrayText& Add(const QString& valueJson);
    QString Text() const;

private:
    JsonLayout layout_;
    std::int32_t depth_;
    QStringList elements_;
};
