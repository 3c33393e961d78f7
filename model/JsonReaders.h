#pragma once
// Typed readers for members of a JSON object, shared by the scheduler handoff, solver_bench cases
// and the replay's step arguments. They never fail: a missing member or one of another kind gives
// the default.

#include "model/Length.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Any member kind: a string's characters, otherwise the value's JSON text (5, true, null, {...}).
QString JsonGetString(const QJsonObject& object, const QString& key, const QString& defaultValue);
// A number member that is a whole number within 32 bits; a fraction or a value out of range gives
// the default, so an id, index or count is never rounded or clamped into another one.
std::int32_t JsonGetInt(const QJsonObject& object, const QString& key, std::int32_t defaultValue);
double JsonGetDouble(const QJsonObject& object, const QString& key, double defaultValue);
bool JsonGetBool(const QJsonObject& object, const QString& key, bool defaultValue);
// A JSON number read as millimetres into whole micrometres, halves away from zero, also when
// written with an exponent or more than 12 decimals; a number written as a string, or one whose
// micrometres do not fit a Length, gives the default.
Length JsonGetLengthUm(const QJsonObject& object, const QString& key, Length defaultValue);
// Every element that is such a number, in element order; other elements are skipped.
std::vector<Length> JsonGetLengthArray(const QJsonArray& array);
// Empty when the member is missing or of another kind.
std::optional<QJsonObject> JsonGetObject(const QJsonObject& object, const QString& key);
std::optional<QJsonArray> JsonGetArray(const QJsonObject& object, const QString& key);
