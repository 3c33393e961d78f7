#pragma once
// A scheduler's handoff file read into the arm, molds, quantities and rules of one solve.

#include "model/JsonReaders.h"
#include "model/Length.h"
#include "model/Records.h"
#include "model/RequestLimits.h"
#include "model/SolveOptions.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <vector>

// One arm cycle handed over by a production scheduler as JSON: the arm, the requested molds
// with their quantities and the layout rules built on top of the caller's base rules.
struct HandoffCase {
    QString workbookPath;  // as written in the file; the caller resolves it
    QString layoutName;
    ArmModel arm;
    std::vector<MoldRecord> molds;
    std::vector<std::int32_t> quantities;  // one per mold, each at least 1
    SolveOptions options;  // base rules with the clearances and polar-ring flag of the file
    // Keys the handoff does not read (a misspelt one, a "maxLoadKg"), one warning per key and
    // owner kind: the caller reports them (debug.log, stderr, the replay's result).
    QStringList warnings;
};

// The keys a handoff reads, each with its owner as the reference names it: "" for the top-level
// object, "layoutSearchProfile", "arm", "molds". Any other key is named in a warning.
struct HandoffKey {
    QString owner;
    QString key;
};
std::vector<HandoffKey> HandoffKeys();

// A member's value as the handoff's messages show it: a text in quotes, anything else as JSON.
QString HandoffValueText(const QJsonValue& value);

// An optional text key of the handoff: its text; absent, null or empty gives the default. The id keys
// ("layoutId", "moldId", "instanceId") also take a number as its text. A value of another kind is
// refused by ReadHandoffCase before anything is read.
QString HandoffText(const QJsonObject& object, const QString& key, const QString& defaultValue);

// False with the handoff's message naming the first of the keys that holds no text (a number
// outside the id keys, a bool, an object or an array): taken as its JSON text, 5 or null would name
// the workbook, the layout or a mold "5" or "null" while the run reports success.
bool CheckHandoffTextKeys(const QJsonObject& object, std::initializer_list<const char*> keys,
                          const QString& owner, QString& message);

// The name a handoff's mold element shows: "name", else "moldId", else "Mold".
QString HandoffMoldName(const QJsonObject& element);

// "larm", "offset" or "offsetarm" once lower-cased without blanks, tabs, "-" and "_".
bool IsOffsetArmKindText(const QString& text);

// The arm of a handoff's "arm" object, gaps between its diameters filled, spider levels computed.
ArmModel ReadHandoffArm(const QJsonObject& armObject);

// Reads the top-level object. baseOptions supplies the defaults of the clearances and the
// polar-ring flag (the current settings). A key of a kind or value the handoff cannot take is
// refused naming it: an "armType" that names no arm kind, a "colorRgb" that is no whole number from
// 0 to 0xFFFFFF (or -1, none), a "seq" or "moldCount" that is no whole number, a bool key that holds
// no true or false, a "layoutSearchProfile" that is no object, a "molds" element that is no object.
// On failure returns false with the handoff's message:
// a "qty" that is present but no whole number from 0 up, a text key holding no text (a number, a
// bool, an object or an array; see HandoffText) naming the key and its owner, an arm without a spider diameter, or a
// requested mold without a footprint, a height or a weight above 0 is refused, naming the mold; a
// mold asking for more than kMaxHandoffQuantity copies fails with "Scheduler layout handoff asks
// for <qty> copies of mold "<name>"; at most 999 per mold are accepted.", more in all with
// "Scheduler layout handoff asks for <total> copies in all; at most 999 are accepted (mold "<name>"
// takes the total past them).", naming the first mold beyond the bound.
bool ReadHandoffCase(const QJsonObject& root, const SolveOptions& baseOptions, HandoffCase& out,
                     QString& message);

// The top-level object of a handoff file's bytes (UTF-8, a byte-order mark accepted); false with
// the handoff's message when the text is not JSON or holds no object.
bool ParseHandoffObject(const QByteArray& bytes, QJsonObject& root, QString& message);

// The case from the file's bytes.
bool ParseHandoffCase(const QByteArray& bytes, const SolveOptions& baseOptions, HandoffCase& out,
                      QString& message);
