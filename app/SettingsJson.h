#pragma once
// The small reader and writer of setting.json. The reader works on the raw bytes of the file;
// its errors are SettingsJsonError exceptions that LoadSettings turns into one warning.

#include "model/Length.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

class SettingsJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Position of the value of `key`, a member of the object that `scope` holds (nested objects,
// arrays and string values are not searched); nullopt when the scope has no such key.
std::optional<std::size_t> FindJsonKey(std::string_view scope, std::string_view key);

// The object text ("{" to its matching "}") of the key's value, or empty when the key is absent.
std::string FindJsonScope(std::string_view scope, std::string_view key);

void ReadJsonBool(std::string_view scope, std::string_view key, bool& value);
bool ReadJsonString(std::string_view scope, std::string_view key, QString& value);
// The value changes only when the key holds a whole number in plain form (an optional sign and
// digits); any other number text (12.7, 5-3, .5) counts as absent, like a malformed length. A whole
// number outside the signed 32-bit range raises the conversion's out-of-range error.
void ReadJsonInt(std::string_view scope, std::string_view key, std::int32_t& value);
// The number characters at pos; they must be followed by a delimiter or the end of the text.
std::string ScanJsonNumberText(std::string_view scope, std::size_t pos);
// True when the key is present and holds a plain decimal millimetre length.
bool ReadJsonLength(std::string_view scope, std::string_view key, Length& value);

// The value's text at pos as the file writes it, for a message: a string with its quotes, an object
// or array to its end, anything else to the next delimiter; cut to 40 characters with "...".
std::string JsonValueText(std::string_view scope, std::size_t pos);
// How many times the key stands among the scope's own members (as FindJsonKey finds them).
std::size_t CountJsonKey(std::string_view scope, std::string_view key);
// True when the text (blanks and a UTF-8 byte-order mark around it allowed) is one object: "{" to
// its matching "}", strings skipped.
bool IsOneJsonObject(std::string_view text);

std::string EscapeSettingsJson(const QString& text);
std::string FormatSettingsLength(Length value);
QString WidenAscii(std::string_view text);
