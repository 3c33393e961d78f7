/*
 * Builds picture file names from a padded step number, a fixed middle part and the operation name
 * reduced to ASCII.
 */
#include "session/ShotNames.h"

namespace {

// Compares code units, because QChar's own letter test would also accept é.
bool IsAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

}  // namespace

QString FormatStepNumber(std::int64_t n)
{
    // The magnitude is padded and the sign added last, so -7 gives -0007.
    QString digits = QString::number(n < 0 ? -n : n);
    if (digits.size() < 4)
        digits = QString(4 - digits.size(), u'0') + digits;
    return n < 0 ? QStringLiteral("-") + digits : digits;
}

QString UiOpShotName(std::int32_t stepId, const QString& op)
{
    QString token;
    for (const QChar c : op)
        token += IsAsciiAlnum(c) ? c : QChar(u'_');
    if (token.isEmpty())
        token = QStringLiteral("step");
    return FormatStepNumber(stepId) + QStringLiteral("_UiOp_") + token + QStringLiteral(".png");
}

QString MakeFileToken(const QString& text)
{
    QString token;
    // Unlike UiOpShotName this keeps "-": A-B stays A-B here and becomes A_B there.
    for (const QChar c : text)
        token += IsAsciiAlnum(c) || c == u'_' || c == u'-' ? c : QChar(u'_');
    return token.isEmpty() ? QStringLiteral("step") : token;
}

QString RenderShotName(std::int32_t stepId, const QString& op)
{
    return FormatStepNumber(stepId) + QStringLiteral("_Render3d_") + MakeFileToken(op)
           + QStringLiteral(".png");
}
