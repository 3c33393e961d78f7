/*
 * Reads typed values out of JSON objects and arrays, falling back instead of reporting errors. The
 * scalar readers return the caller's default, the object and array readers return an empty
 * optional, and the length array leaves out what it cannot read. Both length readers share one
 * conversion, so they accept the same numbers.
 */
#include "model/JsonReaders.h"

#include "model/JsonText.h"
#include "model/LengthNumber.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

QString ValueText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: return ShortestNumberText(value.toDouble());
    case QJsonValue::Bool: return JsonBoolText(value.toBool());
    case QJsonValue::Null: return QStringLiteral("null");
    // QJsonDocument holds only an array or an object at its top, so scalars are turned into text
    // separately above.
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined: break;
    }
    return QString();
}

bool ReadLength(const QJsonValue& value, Length& out)
{
    return value.isDouble() && LengthFromMillimetreNumber(value.toDouble(), out);
}

}  // namespace

QString JsonGetString(const QJsonObject& object, const QString& key, const QString& defaultValue)
{
    // Separates a missing key from a present null: the first gives the default, the second the
    // text "null".
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return defaultValue;
    return ValueText(it.value());
}

std::int32_t JsonGetInt(const QJsonObject& object, const QString& key, std::int32_t defaultValue)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return defaultValue;
    const double number = value.toDouble();
    // 5.0 is accepted as 5, while 5.5 gives the default.
    if (!std::isfinite(number) || number != std::trunc(number))
        return defaultValue;
    // Must precede the cast, since converting an out-of-range double to an integer is undefined.
    // Both limits are exact as doubles.
    if (number < static_cast<double>(std::numeric_limits<std::int32_t>::min())
        || number > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return defaultValue;
    return static_cast<std::int32_t>(number);
}

double JsonGetDouble(const QJsonObject& object, const QString& key, double defaultValue)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toDouble() : defaultValue;
}

bool JsonGetBool(const QJsonObject& object, const QString& key, bool defaultValue)
{
    const QJsonValue value = object.value(key);
    // No conversion from other kinds: 1 or "true" gives the default.
    return value.isBool() ? value.toBool() : defaultValue;
}

Length JsonGetLengthUm(const QJsonObject& object, const QString& key, Length defaultValue)
{
    Length result = 0;
    return ReadLength(object.value(key), result) ? result : defaultValue;
}

std::vector<Length> JsonGetLengthArray(const QJsonArray& array)
{
    std::vector<Length> lengths;
    // Skipped elements leave no gap, so [10, "x", 20] yields two lengths and result positions need
    // not match array positions.
    for (const QJsonValue& element : array) {
        Length value = 0;
        if (ReadLength(element, value))
            lengths.push_back(value);
    }
    return lengths;
}

std::optional<QJsonObject> JsonGetObject(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    // An empty object still counts as present, so callers can tell {} from a missing member.
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

std::optional<QJsonArray> JsonGetArray(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    return value.toArray();
}
