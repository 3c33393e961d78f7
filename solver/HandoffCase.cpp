/*
 * Turns a scheduler's JSON handoff into a case to solve: an arm, molds with their quantities,
 * solve options and warnings. The bytes are parsed to a root object, then layout, search profile,
 * arm and molds are checked and read in that order. The first failed check writes a message and
 * returns false, and the caller's case is assigned only after the last check has passed. Kind
 * checks come before the matching reads, because the readers fall back to defaults and would hide
 * a wrong value. Keys outside the known lists do not stop the run; they are gathered along the way
 * and become warnings.
 */
#include "solver/HandoffCase.h"

#include "model/ArmGeometry.h"
#include "solver/LayoutRequest.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numeric>

namespace {

// These keys may hold a number as well as a text. CheckHandoffTextKeys and HandoffText both ask
// here, so what the check accepts is also what the reader uses.
bool IsIdKey(const QString& key)
{
    return key == QLatin1String("layoutId") || key == QLatin1String("moldId")
           || key == QLatin1String("instanceId");
}

bool IsRoundShapeText(const QString& shape)
{
    // Only case is ignored, so "Circle" counts as round, while a text with spaces around it does
    // not.
    const QString lower = shape.toLower();
    return lower == QLatin1String("circle") || lower == QLatin1String("round")
           || lower == QLatin1String("cylinder");
}

// Cannot fail: missing values take defaults. ReadHandoffCase therefore checks the kinds of the
// values before this call and the resulting sizes after it.
MoldRecord ReadHandoffMold(const QJsonObject& element, std::int32_t position, std::int32_t qty)
{
    MoldRecord mold;
    const QString moldId = HandoffText(element, QStringLiteral("moldId"), QStringLiteral("Mold"));
    mold.name = HandoffMoldName(element);
    mold.instanceId = HandoffText(element, QStringLiteral("instanceId"), moldId);
    // Without a "seq" the mold takes its 1-based place in the array, so the third element gets 3
    // even when the second was skipped.
    mold.seq = JsonGetInt(element, QStringLiteral("seq"), position);
    mold.moldCount = JsonGetInt(element, QStringLiteral("moldCount"), qty);
    // The count never falls below the copies asked for: qty 5 with moldCount 3 gives 5, while
    // moldCount 8 stays 8.
    if (mold.moldCount < qty)
        mold.moldCount = qty;
    mold.length = JsonGetLengthUm(element, QStringLiteral("footprintXMm"), 0);
    mold.width = JsonGetLengthUm(element, QStringLiteral("footprintZMm"), 0);
    mold.height = JsonGetLengthUm(element, QStringLiteral("heightMm"), 0);
    mold.weightKg = JsonGetDouble(element, QStringLiteral("weightKg"), 0.0);
    mold.colorRgb = JsonGetInt(element, QStringLiteral("colorRgb"), -1);
    mold.material = HandoffText(element, QStringLiteral("material"), QString());
    mold.paramMatch = HandoffText(element, QStringLiteral("paramMatch"), QString());
    mold.qAvailable = JsonGetBool(element, QStringLiteral("qAvailable"), true);

    const Length diameter = JsonGetLengthUm(element, QStringLiteral("diameterMm"), 0);
    // One sign of roundness is enough, so a diameter of 500 makes the mold round even when
    // "circle" is false.
    bool round = JsonGetBool(element, QStringLiteral("qCircleFootprint"), false)
                 || JsonGetBool(element, QStringLiteral("circle"), false)
                 || IsRoundShapeText(HandoffText(element, QStringLiteral("footprintShape"), QString()))
                 || diameter > 0;
    // A positive diameter replaces both footprint sides, whatever "footprintXMm" and
    // "footprintZMm" said.
    if (diameter > 0) {
        mold.length = diameter;
        mold.width = diameter;
    }
    mold.round = round;
    // Runs last, once the sides and the round flag both have their final values.
    NormalizeRoundFootprint(mold);
    return mold;
}

// A "qty" number above the bound, whole or not (a count beyond 32 bits included).
bool IsQuantityAboveBound(const QJsonObject& element)
{
    const QJsonValue qty = element.value(QStringLiteral("qty"));
    // Compared as a double, so a count too large for 32 bits is caught before it is read as an
    // integer.
    return qty.isDouble() && qty.toDouble() > kMaxHandoffQuantity;
}

// A present "qty" must be a whole number of copies: a fraction, a negative count or a text would
// otherwise drop the mold from the plan while the run reports success.
bool CheckQuantity(const QJsonObject& element, QString& message)
{
    const QJsonValue qty = element.value(QStringLiteral("qty"));
    // The default of -1 makes an unreadable value fail together with the negative ones. A missing
    // "qty" passes here and later reads as 0, which skips the mold.
    if (qty.isUndefined() || JsonGetInt(element, QStringLiteral("qty"), -1) >= 0)
        return true;
    message = QStringLiteral(
                  "Scheduler layout handoff: \"qty\" of mold \"%1\" is %2; a whole number of copies "
                  "is expected.")
                  .arg(HandoffMoldName(element), HandoffValueText(qty));
    return false;
}

// The keys the handoff reads, by owner. Any other is named in a warning: a misspelt "qty" would
// otherwise skip its mold, a "maxLoadKg" look as if it limited the arm.
constexpr const char* kLayoutKeys[] = {
    "workbookPath",        "layoutId", "layoutName", "clearanceMinMm", "clearanceTargetMm",
    "layoutSearchProfile", "arm",      "molds"};
// Each list must keep step with the reads below: a key that is read but not listed would take
// effect while its warning says it is ignored.
constexpr const char* kProfileKeys[] = {"qUsePolarRings"};
constexpr const char* kArmKeys[] = {"model",
                                    "armType",
                                    "diameterMm",
                                    "rotationEnvelopeDiameterMm",
                                    "spiderDiameterMm",
                                    "straightSpiderDiameterMm",
                                    "straightCenterDeadHeightMm",
                                    "offsetSpiderDiameterMm",
                                    "offsetVertDiameterMm",
                                    "offsetSpiderYOffsetMm",
                                    "offsetHorzDiameterMm",
                                    "offsetRiserHeightsMm"};
constexpr const char* kMoldKeys[] = {
    "qty",          "moldId",     "name",           "instanceId",       "seq",    "moldCount", "footprintXMm",
    "footprintZMm", "diameterMm", "footprintShape", "qCircleFootprint", "circle", "heightMm",  "weightKg",
    "colorRgb",     "material",   "paramMatch",     "qAvailable"};

// The array length is deduced from the argument, so a list can grow without a count to maintain.
// The comparison is exact, case included: "Qty" is not "qty".
template <std::size_t N>
bool IsKnownKey(const QString& key, const char* const (&known)[N])
{
    for (const char* name : known)
        if (key == QLatin1String(name))
            return true;
    return false;
}

// One warning per unknown key and owner: the first owner holding it, and how many more do.
struct UnknownKeys {
    struct Seen {
        QString key;
        QString firstOwner;
        std::int32_t others = 0;
        QString kind;  // "molds" for the count's wording
    };
    std::vector<Seen> seen;

    template <std::size_t N>
    void Collect(const QJsonObject& object, const char* const (&known)[N], const QString& owner,
                 const QString& kind = QString())
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (IsKnownKey(it.key(), known))
                continue;
            // Only entries with a kind are merged, which here means the molds. The same unknown
            // key in the layout and in the arm gives two warnings, each with its own owner.
            const auto same = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) {
                return s.key == it.key() && s.kind == kind && !kind.isEmpty();
            });
            // A key occurs once in an object, so each repeat is another mold: an unknown key in
            // three molds leaves one entry with others at 2, worded "(and 2 more molds)".
            if (same != seen.end())
                ++same->others;
            else
                seen.push_back(Seen{it.key(), owner, 0, kind});
        }
    }

    QStringList Warnings() const
    {
        QStringList warnings;
        for (const Seen& s : seen)
            warnings << QStringLiteral(
                            "Scheduler layout handoff: \"%1\" of %2%3 is no key a handoff reads; "
                            "it is ignored.")
                            .arg(s.key, s.firstOwner,
                                 s.others > 0 ? QStringLiteral(" (and %1 more %2)").arg(s.others).arg(s.kind)
                                              : QString());
        return warnings;
    }
};

// Returns false in every case, so a check can write its message and fail in a single return
// statement.
bool FailKind(const QString& key, const QString& owner, const QJsonValue& value, const char* expected,
              QString& message)
{
    message = QStringLiteral("Scheduler layout handoff: \"%1\" of %2 is %3; %4 is expected.")
                  .arg(key, owner, HandoffValueText(value), QLatin1String(expected));
    return false;
}

bool IsWholeNumber(const QJsonValue& value, double low, double high)
{
    if (!value.isDouble())
        return false;
    // The range is tested along with wholeness, so an accepted number also fits the integer it is
    // read into: 3.0 passes as 3, while 2.5 fails.
    const double number = value.toDouble();
    return number >= low && number <= high && number == std::trunc(number);
}

// Bools, whole numbers and colours that are present must be of their kind: taken as their default,
// a "circle": "yes" made a round mold square and a "colorRgb" of "#ff0000" dropped the colour.
bool CheckMoldKinds(const QJsonObject& element, const QString& owner, QString& message)
{
    for (const char* name : {"qCircleFootprint", "circle", "qAvailable"}) {
        const QString key = QString::fromLatin1(name);
        const QJsonValue value = element.value(key);
        // A missing key is fine and takes its default later, but a JSON null is a present value
        // that is no bool and fails.
        if (!value.isUndefined() && !value.isBool())
            return FailKind(key, owner, value, "true or false", message);
    }
    // A double holds each 32-bit integer exactly, so both ends of the range are accepted and the
    // first number beyond them is not.
    constexpr double kInt32Low = std::numeric_limits<std::int32_t>::min();
    constexpr double kInt32High = std::numeric_limits<std::int32_t>::max();
    for (const char* name : {"seq", "moldCount"}) {
        const QString key = QString::fromLatin1(name);
        const QJsonValue value = element.value(key);
        if (!value.isUndefined() && !IsWholeNumber(value, kInt32Low, kInt32High))
            return FailKind(key, owner, value, "a whole number", message);
    }
    const QString colour = QStringLiteral("colorRgb");
    const QJsonValue value = element.value(colour);
    // -1 stands for no colour and is the default the reader uses; 16777215 is the last value
    // accepted and 16777216 fails.
    if (!value.isUndefined() && !IsWholeNumber(value, -1, 0xFFFFFF))
        return FailKind(colour, owner, value,
                        "a colour 0xRRGGBB as a whole number from 0 to 16777215, or -1 for none", message);
    return true;
}

// "Straight" (also "straight arm"), or an offset arm's text; any other names no arm the plant has.
bool IsStraightArmKindText(const QString& text)
{
    // Case, spaces, tabs, hyphens and underscores are dropped before comparing, so "Straight Arm"
    // and "straight_arm" both become "straightarm".
    QString key;
    for (const QChar c : text.toLower())
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('-') && c != QLatin1Char('_'))
            key.append(c);
    return key == QLatin1String("straight") || key == QLatin1String("straightarm");
}

// Like FailKind it returns false in every case, but for a value that is absent or too small to
// use.
bool FailMissing(const QString& owner, const char* what, QString& message)
{
    message = QStringLiteral("Scheduler layout handoff: %1 has no %2.").arg(owner, QLatin1String(what));
    return false;
}

// An offset arm turns in one vertical envelope: two keys giving two would solve in one and save the
// other, which is what the page reopened from its workbook turns in.
bool CheckOneVerticalEnvelope(const QJsonObject& armObject, const ArmModel& arm, QString& message)
{
    constexpr Length kAbsent = -1;
    // Both values are read from the JSON again and not from the arm, because ReadHandoffArm has
    // already made the arm's two envelope fields equal.
    const Length vertical = JsonGetLengthUm(armObject, QStringLiteral("offsetVertDiameterMm"), kAbsent);
    const Length envelope = JsonGetLengthUm(armObject, QStringLiteral("rotationEnvelopeDiameterMm"), kAbsent);
    // A value below 1 counts as not given. So 2500 and 2500 pass, 2500 alone passes, and 2500
    // against 2400 fails for an offset arm.
    if (!IsOffsetArm(arm) || vertical < 1 || envelope < 1 || vertical == envelope)
        return true;
    message =
        QStringLiteral(
            "Scheduler layout handoff: \"offsetVertDiameterMm\" of the arm is %1 mm and "
            "\"rotationEnvelopeDiameterMm\" %2 mm; an offset arm has one vertical envelope, so give one "
            "of them or both alike.")
            .arg(FormatLengthText(vertical, LengthUnit::Millimetre),
                 FormatLengthText(envelope, LengthUnit::Millimetre));
    return false;
}

// An arm without a spider or a mold without a footprint, height or weight cannot be planned: the
// solve would place nothing and the run would still report success.
bool CheckArmPlannable(const ArmModel& arm, QString& message)
{
    // ReadHandoffArm has already tried the spider diameter of the arm's own kind as a substitute,
    // so a value below 1 means neither key gave one.
    if (arm.spiderDiameter < 1)
        return FailMissing(QStringLiteral("the arm"), "spider diameter (\"spiderDiameterMm\" above 0)",
                           message);
    return true;
}

bool CheckMoldPlannable(const QJsonObject& element, const MoldRecord& mold, QString& message)
{
    const QString owner = QStringLiteral("mold \"%1\"").arg(mold.name);
    // Tested on the mold as read, where a diameter has already been copied to both sides; a round
    // mold needs no footprint keys.
    if (mold.length < 1 || mold.width < 1)
        return FailMissing(
            owner, "footprint (\"footprintXMm\" and \"footprintZMm\", or \"diameterMm\", above 0)", message);
    if (mold.height < 1)
        return FailMissing(owner, "height (\"heightMm\" above 0)", message);
    // The weight is taken from the JSON and not from the mold, where a text and a missing key
    // could both have become 0. That keeps the two messages apart.
    const QJsonValue weight = element.value(QStringLiteral("weightKg"));
    if (weight.isUndefined())
        return FailMissing(owner, "weight (\"weightKg\" above 0)", message);
    // The negated comparison rejects zero and negative weights and would also reject a value that
    // is not a number.
    if (!weight.isDouble() || !(weight.toDouble() > 0.0)) {
        message = QStringLiteral(
                      "Scheduler layout handoff: \"weightKg\" of %1 is %2; a weight above 0 kg is "
                      "expected.")
                      .arg(owner, HandoffValueText(weight));
        return false;
    }
    return true;
}

}  // namespace

// Lists the keys with their owners, taken from the same arrays that decide the warnings, so the
// two cannot drift apart. The empty owner stands for the root object.
std::vector<HandoffKey> HandoffKeys()
{
    std::vector<HandoffKey> keys;
    const auto add = [&keys](const char* owner, const auto& names) {
        for (const char* name : names)
            keys.push_back({QLatin1String(owner), QLatin1String(name)});
    };
    add("", kLayoutKeys);
    add("layoutSearchProfile", kProfileKeys);
    add("arm", kArmKeys);
    add("molds", kMoldKeys);
    return keys;
}

QString HandoffValueText(const QJsonValue& value)
{
    // JsonGetString reads from an object by key, so the value is wrapped in an object with one key
    // to get its text.
    const QString text =
        JsonGetString(QJsonObject{{QStringLiteral("v"), value}}, QStringLiteral("v"), QString());
    // Quotes mark a text, so a message shows "5" for a string and 5 for a number.
    return value.isString() ? QLatin1Char('"') + text + QLatin1Char('"') : text;
}

// Stops at the first key that holds the wrong kind. A null passes like a missing key, and
// HandoffText then gives the default for both.
bool CheckHandoffTextKeys(const QJsonObject& object, std::initializer_list<const char*> keys,
                          const QString& owner, QString& message)
{
    for (const char* name : keys) {
        const QString key = QString::fromLatin1(name);
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull() || value.isString() || (value.isDouble() && IsIdKey(key)))
            continue;
        message = QStringLiteral("Scheduler layout handoff: \"%1\" of %2 is %3; a text is expected.")
                      .arg(key, owner, HandoffValueText(value));
        return false;
    }
    return true;
}

QString HandoffText(const QJsonObject& object, const QString& key, const QString& defaultValue)
{
    const QJsonValue value = object.value(key);
    // An empty text counts as missing, so callers with a non-empty default get a non-empty result.
    if (value.isString())
        return value.toString().isEmpty() ? defaultValue : value.toString();
    if (value.isDouble() && IsIdKey(key))
        return JsonGetString(object, key, defaultValue);
    return defaultValue;
}

// Falls back from "name" to "moldId" to the word "Mold". Messages and the mold record both take
// the name from here, so they agree on it.
QString HandoffMoldName(const QJsonObject& element)
{
    const QString moldId = HandoffText(element, QStringLiteral("moldId"), QStringLiteral("Mold"));
    return HandoffText(element, QStringLiteral("name"), moldId);
}

// "L-Arm" becomes "larm" and matches. ReadHandoffArm treats a text that fails here as a straight
// arm, so ReadHandoffCase rejects unknown kinds before calling it.
bool IsOffsetArmKindText(const QString& text)
{
    QString key;
    for (const QChar c : text.toLower()) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('-') || c == QLatin1Char('_'))
            continue;
        key.append(c);
    }
    return key == QLatin1String("larm") || key == QLatin1String("offset")
           || key == QLatin1String("offsetarm");
}

// Reads what is there and derives the missing diameters from the others; it reports no errors. The
// checks that follow in ReadHandoffCase rely on the filled values.
ArmModel ReadHandoffArm(const QJsonObject& a)
{
    ArmModel arm;
    arm.id = 0;
    // A handoff has no key for a load limit, and CheckCenterFit takes 0 as no limit.
    arm.maxLoadKg = 0.0;
    arm.model = HandoffText(a, QStringLiteral("model"), QStringLiteral("SchedulerArm"));
    arm.kind = IsOffsetArmKindText(HandoffText(a, QStringLiteral("armType"), QStringLiteral("Straight")))
                   ? ArmKind::Offset
                   : ArmKind::Straight;
    const Length genericDiameter = JsonGetLengthUm(a, QStringLiteral("diameterMm"), 0);
    arm.diameter = genericDiameter;
    arm.rotationEnvelopeDiameter = JsonGetLengthUm(a, QStringLiteral("rotationEnvelopeDiameterMm"), 0);
    arm.spiderDiameter = JsonGetLengthUm(a, QStringLiteral("spiderDiameterMm"), 0);
    // The default is "spiderDiameterMm" as read, so a given value wins and a missing one follows
    // the general diameter.
    arm.straightSpiderDiameter =
        JsonGetLengthUm(a, QStringLiteral("straightSpiderDiameterMm"), arm.spiderDiameter);
    arm.straightCenterDeadHeight = JsonGetLengthUm(a, QStringLiteral("straightCenterDeadHeightMm"), 0);
    arm.offsetSpiderDiameter =
        JsonGetLengthUm(a, QStringLiteral("offsetSpiderDiameterMm"), arm.spiderDiameter);
    arm.offsetVertDiameter = JsonGetLengthUm(a, QStringLiteral("offsetVertDiameterMm"), 0);
    arm.offsetSpiderYOffset = JsonGetLengthUm(a, QStringLiteral("offsetSpiderYOffsetMm"), 0);
    arm.offsetHorzDiameter = JsonGetLengthUm(a, QStringLiteral("offsetHorzDiameterMm"), 0);
    arm.offsetRiserHeights = JsonGetLengthArray(a.value(QStringLiteral("offsetRiserHeightsMm")).toArray());

    // Fill the gaps between the diameters, in this order.
    if (arm.spiderDiameter < 1)
        arm.spiderDiameter = IsOffsetArm(arm) ? arm.offsetSpiderDiameter : arm.straightSpiderDiameter;
    // An offset arm's rotation envelope is its vertical envelope, as the masterdata and a saved layout
    // hold it: either key gives both, or the page reopened from its workbook would turn in another.
    if (IsOffsetArm(arm) && arm.rotationEnvelopeDiameter < 1)
        arm.rotationEnvelopeDiameter = arm.offsetVertDiameter;
    // A straight arm with "diameterMm" 2000 and a spider of 1800 turns in 2000; without
    // "diameterMm" it turns in 1800. This needs the spider diameter to be filled already.
    if (arm.rotationEnvelopeDiameter < 1)
        arm.rotationEnvelopeDiameter = genericDiameter >= 1 ? genericDiameter : arm.spiderDiameter;
    // Copied back only after the envelope has its final value, so an offset arm ends with one
    // number in both fields whichever key supplied it.
    if (IsOffsetArm(arm))
        arm.offsetVertDiameter = arm.rotationEnvelopeDiameter;
    // The first defaults may have been taken while "spiderDiameterMm" was still missing, so both
    // are filled again from the final value.
    if (arm.straightSpiderDiameter < 1)
        arm.straightSpiderDiameter = arm.spiderDiameter;
    if (arm.offsetSpiderDiameter < 1)
        arm.offsetSpiderDiameter = arm.spiderDiameter;
    // Derived last, when the kind, heights and diameters of the arm are settled.
    arm.spiderLevels = ArmSpiderLevels(arm);
    return arm;
}

// Builds the whole case in a local result. On failure the caller's case keeps its old content and
// the message names the first problem found.
bool ReadHandoffCase(const QJsonObject& root, const SolveOptions& baseOptions, HandoffCase& out,
                     QString& message)
{
    if (!CheckHandoffTextKeys(root, {"workbookPath", "layoutId", "layoutName"}, QStringLiteral("the layout"),
                              message))
        return false;
    HandoffCase result;
    UnknownKeys unknown;
    unknown.Collect(root, kLayoutKeys, QStringLiteral("the layout"));
    result.workbookPath = HandoffText(root, QStringLiteral("workbookPath"), QString());
    const QString layoutId =
        HandoffText(root, QStringLiteral("layoutId"), QStringLiteral("Scheduler arm-cycle layout"));
    result.layoutName = HandoffText(root, QStringLiteral("layoutName"), layoutId);

    result.options = CopySolveOptions(baseOptions);
    result.options.catalog = baseOptions.catalog;
    const EffectiveClearance settings = EffectiveClearances(baseOptions);
    // The base settings serve as defaults: a layout that gives only "clearanceMinMm" passes the
    // base target along with it.
    SetEffectiveClearances(result.options,
                           JsonGetLengthUm(root, QStringLiteral("clearanceMinMm"), settings.minimum),
                           JsonGetLengthUm(root, QStringLiteral("clearanceTargetMm"), settings.target));
    const QString profileKey = QStringLiteral("layoutSearchProfile");
    const QJsonValue profile = root.value(profileKey);
    // A missing profile keeps the base setting for polar rings, while a present one of another
    // kind, null included, is an error.
    if (!profile.isUndefined() && !profile.isObject())
        return FailKind(profileKey, QStringLiteral("the layout"), profile, "an object", message);
    if (profile.isObject()) {
        const QJsonObject object = profile.toObject();
        const QString theProfile = QStringLiteral("the layout search profile");
        unknown.Collect(object, kProfileKeys, theProfile);
        const QJsonValue rings = object.value(QStringLiteral("qUsePolarRings"));
        if (!rings.isUndefined() && !rings.isBool())
            return FailKind(QStringLiteral("qUsePolarRings"), theProfile, rings, "true or false", message);
        result.options.qUsePolarRings =
            JsonGetBool(object, QStringLiteral("qUsePolarRings"), result.options.qUsePolarRings);
    }

    const QJsonValue armValue = root.value(QStringLiteral("arm"));
    if (!armValue.isObject()) {
        message = QStringLiteral("Scheduler layout handoff is missing arm geometry.");
        return false;
    }
    const QString theArm = QStringLiteral("the arm");
    if (!CheckHandoffTextKeys(armValue.toObject(), {"model", "armType"}, theArm, message))
        return false;
    unknown.Collect(armValue.toObject(), kArmKeys, theArm);
    const QString armType = HandoffText(armValue.toObject(), QStringLiteral("armType"), QString());
    // An absent or empty "armType" is accepted and reads as straight; only a text that matches
    // neither kind fails.
    if (!armType.isEmpty() && !IsOffsetArmKindText(armType) && !IsStraightArmKindText(armType))
        return FailKind(QStringLiteral("armType"), theArm, QJsonValue(armType),
                        "\"Straight\", \"Offset Arm\" or \"L-Arm\"", message);
    result.arm = ReadHandoffArm(armValue.toObject());
    // Both checks need the arm just read: the first its kind, the second its filled spider
    // diameter.
    if (!CheckOneVerticalEnvelope(armValue.toObject(), result.arm, message)
        || !CheckArmPlannable(result.arm, message))
        return false;

    const QJsonValue moldsValue = root.value(QStringLiteral("molds"));
    if (!moldsValue.isArray() || moldsValue.toArray().isEmpty()) {
        message = QStringLiteral("Scheduler layout handoff is missing mold quantities.");
        return false;
    }
    const QJsonArray moldArray = moldsValue.toArray();
    std::int32_t position = 0;
    std::int64_t total = 0;
    QString pastTheBound;  // the first mold that takes the total past it
    for (const QJsonValue& element : moldArray) {
        ++position;  // skipped elements count
        if (!element.isObject()) {
            message = QStringLiteral(
                          "Scheduler layout handoff: element %1 of \"molds\" is %2; a mold object is "
                          "expected.")
                          .arg(position)
                          .arg(HandoffValueText(element));
            return false;
        }
        const QJsonObject object = element.toObject();
        // Collected before the quantity is looked at, so a mold skipped because its "qty" is
        // misspelt still gets the warning that explains it.
        unknown.Collect(object, kMoldKeys, QStringLiteral("mold \"%1\"").arg(HandoffMoldName(object)),
                        QStringLiteral("molds"));
        // Comes before CheckQuantity, so a huge or fractional number above the bound is answered
        // with the limit and not with a remark on its kind.
        if (IsQuantityAboveBound(object)) {
            message = QStringLiteral(
                          "Scheduler layout handoff asks for %1 copies of mold \"%2\"; at most %3 per mold "
                          "are accepted.")
                          .arg(QString::number(object.value(QStringLiteral("qty")).toDouble(), 'g', 15),
                               HandoffMoldName(object), QString::number(kMaxHandoffQuantity));
            return false;
        }
        if (!CheckQuantity(object, message))
            return false;
        const std::int32_t qty = JsonGetInt(object, QStringLiteral("qty"), 0);
        // A mold with no copies is left out before its other values are checked, so it may lack a
        // weight or footprint without failing the handoff.
        if (qty < 1)
            continue;
        const QString owner = QStringLiteral("mold \"%1\"").arg(HandoffMoldName(object));
        if (!CheckHandoffTextKeys(
                object, {"moldId", "name", "instanceId", "footprintShape", "material", "paramMatch"}, owner,
                message)
            || !CheckMoldKinds(object, owner, message))
            return false;
        // The mold is read only after its kinds have passed, and the next check looks at the
        // finished record.
        result.molds.push_back(ReadHandoffMold(object, position, qty));
        if (!CheckMoldPlannable(object, result.molds.back(), message))
            return false;
        // Molds and quantities grow together, so the same index names a mold and its count;
        // skipped elements appear in neither.
        result.quantities.push_back(qty);
        total += qty;
        // The loop runs on past the bound so that the message can give the full total. A mold name
        // is never empty, so an empty text here means the bound was not passed yet.
        if (total > kMaxHandoffQuantity && pastTheBound.isEmpty())
            pastTheBound = result.molds.back().name;
    }
    if (result.molds.empty()) {
        message = QStringLiteral("Scheduler layout handoff has no positive mold quantity.");
        return false;
    }
    if (total > kMaxHandoffQuantity) {
        // The mold name is filled in last, so a percent sign and digit inside it are not taken for
        // a placeholder.
        message =
            QStringLiteral(
                "Scheduler layout handoff asks for %1 copies in all; at most %2 are accepted (mold \"%3\" "
                "takes the total past them).")
                .arg(total)
                .arg(kMaxHandoffQuantity)
                .arg(pastTheBound);
        return false;
    }
    // Warnings reach the caller only with a successful case; a failed read reports its one
    // message.
    result.warnings = unknown.Warnings();
    out = std::move(result);
    return true;
}

bool ParseHandoffObject(const QByteArray& bytes, QJsonObject& root, QString& message)
{
    QByteArray text = bytes;
    // Drops a leading UTF-8 byte order mark, three bytes long, from the local copy; the caller's
    // bytes stay as they are.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Valid JSON with an array at the top fails too, with the same message. The caller's root is
    // set only on success.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        message = QStringLiteral("Scheduler layout handoff is not valid JSON.");
        return false;
    }
    root = document.object();
    return true;
}

bool ParseHandoffCase(const QByteArray& bytes, const SolveOptions& baseOptions, HandoffCase& out,
                      QString& message)
{
    QJsonObject root;
    // The second step runs only when the first succeeded, so the message comes from whichever step
    // failed.
    return ParseHandoffObject(bytes, root, message) && ReadHandoffCase(root, baseOptions, out, message);
}
