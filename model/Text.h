#pragma once

// Small text helpers every folder above the model shares; one contract each.

#include <QString>

// The text without spaces, tabs, carriage returns and line feeds at either end. Nothing else
// counts as blank: full-width and no-break spaces stay, unlike QString::trimmed().
QString TrimBlanks(const QString& text);
