#pragma once
// Typed readers for members of a replay step's JSON arguments (also used by the scheduler handoff).
// They never fail: a missing member, a null object or a member of another kind gives the default.

#include "model/Length.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Any member kind: a string's characters, otherwise the value's JSON text (5, true, null, {...}).
QString JsonGetString(const QJsonObject* object, const QString& key, const QString& fallback = {});
// A number member that is a whole number within 32 bits; a fraction or a value out of range gives
// the default (an id or index is never rounded into another one).
std::int32_t JsonGetInt(const QJsonObject* object, const QString& key, std::int32_t fallback);
double JsonGetDouble(const QJsonObject* object, const QString& key, double fallback);
bool JsonGetBool(const QJsonObject* object, const QString& key, bool fallback);
// A number member read as millimetres (12.5 gives 12500 micrometres). A number written as a string,
// or one whose text the length parser rejects (an exponent), gives the default.
Length JsonGetLengthUm(const QJsonObject* object, const QString& key, Length fallback);
// Empty when the object is null or the member is missing or no object.
std::optional<QJsonObject> JsonGetObject(const QJsonObject* object, const QString& key);
// Empty when the member is missing or no array.
std::optional<QJsonArray> JsonGetArray(const QJsonObject& object, const QString& key);
// Every element that is a number with a length text in millimetres, in element order.
std::vector<Length> JsonGetLengthArray(const QJsonArray* array);

// The text of a JSON number as the length parser reads it: the shortest form that reads back to
// the same double (1200.5, 500; very large or small values come out with an exponent).
QString JsonNumberText(double value);
