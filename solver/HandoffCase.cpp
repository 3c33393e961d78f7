#include "solver/HandoffCase.h"

#include "model/ArmGeometry.h"
#include "solver/LayoutRequest.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <initializer_list>
#include <numeric>

namespace {

bool IsIdKey(const QString& key)
{
    return key == QLatin1String("layoutId") || key == QLatin1String("moldId")
           || key == QLatin1String("instanceId");
}

bool IsRoundShapeText(const QString& shape)
{
    const QString lower = shape.toLower();
    return lower == QLatin1String("circle") || lower == QLatin1String("round")
           || lower == QLatin1String("cylinder");
}

MoldRecord ReadHandoffMold(const QJsonObject& element, std::int32_t position, std::int32_t qty)
{
    MoldRecord mold;
    const QString moldId = HandoffText(element, QStringLiteral("moldId"), QStringLiteral("Mold"));
    mold.name = HandoffMoldName(element);
    mold.instanceId = HandoffText(element, QStringLiteral("instanceId"), moldId);
    mold.seq = JsonGetInt(element, QStringLiteral("seq"), position);
    mold.moldCount = JsonGetInt(element, QStringLiteral("moldCount"), qty);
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
    bool round = JsonGetBool(element, QStringLiteral("qCircleFootprint"), false)
                 || JsonGetBool(element, QStringLiteral("circle"), false)
                 || IsRoundShapeText(HandoffText(element, QStringLiteral("footprintShape"), QString()))
                 || diameter > 0;
    if (diameter > 0) {
        mold.length = diameter;
        mold.width = diameter;
    }
    mold.round = round;
    NormalizeRoundFootprint(mold);
    return mold;
}

// A "qty" number above the bound, whole or not (a count beyond 32 bits included).
bool IsQuantityAboveBound(const QJsonObject& element)
{
    const QJsonValue qty = element.value(QStringLiteral("qty"));
    return qty.isDouble() && qty.toDouble() > kMaxHandoffQuantity;
}

// A present "qty" must be a whole number of copies: a fraction, a negative count or a text would
// otherwise drop the mold from the plan while the run reports success.
bool CheckQuantity(const QJsonObject& element, QString& message)
{
    const QJsonValue qty = element.value(QStringLiteral("qty"));
    if (qty.isUndefined() || JsonGetInt(element, QStringLiteral("qty"), -1) >= 0)
        return true;
    message = QStringLiteral(
                  "Scheduler layout handoff: \"qty\" of mold \"%1\" is %2; a whole number of copies "
                  "is expected.")
                  .arg(HandoffMoldName(element), HandoffValueText(qty));
    return false;
}

bool FailMissing(const QString& owner, const char* what, QString& message)
{
    message = QStringLiteral("Scheduler layout handoff: %1 has no %2.").arg(owner, QLatin1String(what));
    return false;
}

// An arm without a spider or a mold without a footprint, height or weight cannot be planned: the
// solve would place nothing and the run would still report success.
bool CheckArmPlannable(const ArmModel& arm, QString& message)
{
    if (arm.spiderDiameter < 1)
        return FailMissing(QStringLiteral("the arm"), "spider diameter (\"spiderDiameterMm\" above 0)",
                           message);
    return true;
}

bool CheckMoldPlannable(const QJsonObject& element, const MoldRecord& mold, QString& message)
{
    const QString owner = QStringLiteral("mold \"%1\"").arg(mold.name);
    if (mold.length < 1 || mold.width < 1)
        return FailMissing(
            owner, "footprint (\"footprintXMm\" and \"footprintZMm\", or \"diameterMm\", above 0)", message);
    if (mold.height < 1)
        return FailMissing(owner, "height (\"heightMm\" above 0)", message);
    const QJsonValue weight = element.value(QStringLiteral("weightKg"));
    if (weight.isUndefined())
        return FailMissing(owner, "weight (\"weightKg\" above 0)", message);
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

QString HandoffValueText(const QJsonValue& value)
{
    const QString text =
        JsonGetString(QJsonObject{{QStringLiteral("v"), value}}, QStringLiteral("v"), QString());
    return value.isString() ? QLatin1Char('"') + text + QLatin1Char('"') : text;
}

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
    if (value.isString())
        return value.toString().isEmpty() ? defaultValue : value.toString();
    if (value.isDouble() && IsIdKey(key))
        return JsonGetString(object, key, defaultValue);
    return defaultValue;
}

QString HandoffMoldName(const QJsonObject& element)
{
    const QString moldId = HandoffText(element, QStringLiteral("moldId"), QStringLiteral("Mold"));
    return HandoffText(element, QStringLiteral("name"), moldId);
}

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

ArmModel ReadHandoffArm(const QJsonObject& a)
{
    ArmModel arm;
    arm.id = 0;
    arm.maxLoadKg = 0.0;
    arm.model = HandoffText(a, QStringLiteral("model"), QStringLiteral("SchedulerArm"));
    arm.kind = IsOffsetArmKindText(HandoffText(a, QStringLiteral("armType"), QStringLiteral("Straight")))
                   ? ArmKind::Offset
                   : ArmKind::Straight;
    const Length genericDiameter = JsonGetLengthUm(a, QStringLiteral("diameterMm"), 0);
    arm.diameter = genericDiameter;
    arm.rotationEnvelopeDiameter = JsonGetLengthUm(a, QStringLiteral("rotationEnvelopeDiameterMm"), 0);
    arm.spiderDiameter = JsonGetLengthUm(a, QStringLiteral("spiderDiameterMm"), 0);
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
    if (arm.rotationEnvelopeDiameter < 1)
        arm.rotationEnvelopeDiameter = genericDiameter >= 1 ? genericDiameter : arm.spiderDiameter;
    if (arm.straightSpiderDiameter < 1)
        arm.straightSpiderDiameter = arm.spiderDiameter;
    if (arm.offsetSpiderDiameter < 1)
        arm.offsetSpiderDiameter = arm.spiderDiameter;
    arm.spiderLevels = ArmSpiderLevels(arm);
    return arm;
}

bool ReadHandoffCase(const QJsonObject& root, const SolveOptions& baseOptions, HandoffCase& out,
                     QString& message)
{
    if (!CheckHandoffTextKeys(root, {"workbookPath", "layoutId", "layoutName"}, QStringLiteral("the layout"),
                              message))
        return false;
    HandoffCase result;
    result.workbookPath = HandoffText(root, QStringLiteral("workbookPath"), QString());
    const QString layoutId =
        HandoffText(root, QStringLiteral("layoutId"), QStringLiteral("Scheduler arm-cycle layout"));
    result.layoutName = HandoffText(root, QStringLiteral("layoutName"), layoutId);

    result.options = CopySolveOptions(baseOptions);
    result.options.catalog = baseOptions.catalog;
    const EffectiveClearance settings = EffectiveClearances(baseOptions);
    SetEffectiveClearances(result.options,
                           JsonGetLengthUm(root, QStringLiteral("clearanceMinMm"), settings.minimum),
                           JsonGetLengthUm(root, QStringLiteral("clearanceTargetMm"), settings.target));
    const QJsonValue profile = root.value(QStringLiteral("layoutSearchProfile"));
    if (profile.isObject())
        result.options.qUsePolarRings =
            JsonGetBool(profile.toObject(), QStringLiteral("qUsePolarRings"), result.options.qUsePolarRings);

    const QJsonValue armValue = root.value(QStringLiteral("arm"));
    if (!armValue.isObject()) {
        message = QStringLiteral("Scheduler layout handoff is missing arm geometry.");
        return false;
    }
    if (!CheckHandoffTextKeys(armValue.toObject(), {"model", "armType"}, QStringLiteral("the arm"), message))
        return false;
    result.arm = ReadHandoffArm(armValue.toObject());
    if (!CheckArmPlannable(result.arm, message))
        return false;

    const QJsonValue moldsValue = root.value(QStringLiteral("molds"));
    if (!moldsValue.isArray() || moldsValue.toArray().isEmpty()) {
        message = QStringLiteral("Scheduler layout handoff is missing mold quantities.");
        return false;
    }
    const QJsonArray moldArray = moldsValue.toArray();
    std::int32_t position = 0;
    for (const QJsonValue& element : moldArray) {
        ++position;  // skipped elements count
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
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
        if (qty < 1)
            continue;
        if (!CheckHandoffTextKeys(
                object, {"moldId", "name", "instanceId", "footprintShape", "material", "paramMatch"},
                QStringLiteral("mold \"%1\"").arg(HandoffMoldName(object)), message))
            return false;
        result.molds.push_back(ReadHandoffMold(object, position, qty));
        if (!CheckMoldPlannable(object, result.molds.back(), message))
            return false;
        result.quantities.push_back(qty);
    }
    if (result.molds.empty()) {
        message = QStringLiteral("Scheduler layout handoff has no positive mold quantity.");
        return false;
    }
    const std::int64_t total =
        std::accumulate(result.quantities.begin(), result.quantities.end(), std::int64_t{0});
    if (total > kMaxHandoffQuantity) {
        message =
            QStringLiteral("Scheduler layout handoff asks for %1 copies in all; at most %2 are accepted.")
                .arg(total)
                .arg(kMaxHandoffQuantity);
        return false;
    }
    out = std::move(result);
    return true;
}

bool ParseHandoffObject(const QByteArray& bytes, QJsonObject& root, QString& message)
{
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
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
    return ParseHandoffObject(bytes, root, message) && ReadHandoffCase(root, baseOptions, out, message);
}
