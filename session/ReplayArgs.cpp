/*
 * Reads single members out of a step's JSON arguments and turns them into plain values, with a
 * default for whatever does not fit. Most readers fetch through Member, which folds a null object
 * and a missing key into one empty result, and then check the kind themselves. Lengths take a
 * longer path: the number becomes text again and goes through the length parser. No state is kept
 * between calls.
 */
#include "session/ReplayArgs.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace {

// A member that is present but JSON null still comes back as a value, so each caller's kind check
// decides what null means.
std::optional<QJsonValue> Member(const QJsonObject* object, const QString& key)
{
    if (object == nullptr)
        return std::nullopt;
    const auto it = object->constFind(key);
    if (it == object->constEnd())
        return std::nullopt;
    return it.value();
}

bool ReadLengthMm(const QJsonValue& value, Length& out)
{
    if (!value.isDouble())
        return false;
    // Going through text hands the parser the short decimal form, "12.5" for 12.5, instead of
    // doing arithmetic on the double.
    return ParseLengthText(JsonNumberText(value.toDouble()), LengthUnit::Millimetre, out);
}

}  // namespace

QString JsonNumberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString JsonGetString(const QJsonObject* object, const QString& key, const QString& fallback)
{
    const std::optional<QJsonValue> value = Member(object, key);
    if (!value)
        return fallback;
    switch (value->type()) {
    case QJsonValue::String: return value->toString();
    case QJsonValue::Double: return JsonNumberText(value->toDouble());
    case QJsonValue::Bool: return value->toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value->toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value->toArray()).toJson(QJsonDocument::Compact));
    // An explicit null ends here as the text "null"; the fallback is only for a missing member or
    // a null object.
    default: return QStringLiteral("null");
    }
}

std::int32_t JsonGetInt(const QJsonObject* object, const QString& key, std::int32_t fallback)
{
    const std::optional<QJsonValue> value = Member(object, key);
    if (!value || !value->isDouble())
        return fallback;
    const double number = value->toDouble();
    if (!std::isfinite(number) || number != std::trunc(number))
        return fallback;
    // The range check must precede the cast, since converting an out-of-range double is undefined:
    // 2147483647 passes, 2147483648 gives the fallback.
    if (number < double(std::numeric_limits<std::int32_t>::min())
        || number > double(std::numeric_limits<std::int32_t>::max()))
        return fallback;
    return static_cast<std::int32_t>(number);
}

double JsonGetDouble(const QJsonObject* object, const QString& key, double fallback)
{
    const std::optional<QJsonValue> value = Member(object, key);
    return value && value->isDouble() ? value->toDouble() : fallback;
}

bool JsonGetBool(const QJsonObject* object, const QString& key, bool fallback)
{
    const std::optional<QJsonValue> value = Member(object, key);
    // No conversion from other kinds: 1 or "true" gives the fallback.
    return value && value->isBool() ? value->toBool() : fallback;
}

Length JsonGetLengthUm(const QJsonObject* object, const QString& key, Length fallback)
{
    const std::optional<QJsonValue> value = Member(object, key);
    Length length = fallback;
    if (!value || !ReadLengthMm(*value, length))
        return fallback;
    return length;
}

std::optional<QJsonObject> JsonGetObject(const QJsonObject* object, const QString& key)
{
    const std::optional<QJsonValue> value = Member(object, key);
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject();
}

std::optional<QJsonArray> JsonGetArray(const QJsonObject& object, const QString& key)
{
    const std::optional<QJsonValue> value = Member(&object, key);
    if (!value || !value->isArray())
        return std::nullopt;
    return value->toArray();
}

// Rejected elements leave no gap, so positions can shift: [10, "x", 20] gives two lengths, with 20
// at index 1. A null array gives an empty list.
std::vector<Length> JsonGetLengthArray(const QJsonArray* array)
{
    std::vector<Length> lengths;
    if (array == nullptr)
        return lengths;
    for (const QJsonValue& element : *array) {
        Length length = 0;
        if (ReadLengthMm(element, length))
            lengths.push_back(length);
    }
    return lengths;
}
