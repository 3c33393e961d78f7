#pragma once
// Shared fixtures of the session tests: a program folder in a private temporary tree, a fixed
// clock, whole-file reads and a fake git placed first on PATH.

#include "../common/Files.h"
#include "session/SessionLog.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace hvtest {

// One GUI application for the whole test program (QImage, screens and the window need it).
inline void EnsureGuiApplication()
{
    static int argc = 1;
    static char name[] = "test_session";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);  // lives until the test program ends; a window's tests need widgets
}

// A small red picture as PNG bytes, as the view host hands them over.
inline QByteArray PngBytes(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

inline QDateTime FixedStart()
{
    return QDateTime(QDate(2025, 3, 9), QTime(14, 5, 7, 42));
}

inline QString Text(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

inline void WriteText(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A program folder with no work tree above it and a settings-like context around it.
struct SessionSandbox {
    QTemporaryDir tmp;
    QString root = tmp.path();
    QString programFolder = root + QStringLiteral("/program");
    QString fallback = root + QStringLiteral("/local/Velmar/Halvorsett/sessions");

    SessionSandbox() { QDir().mkpath(programFolder); }

    SessionContext Context() const
    {
        SessionContext context;
        context.profile.accountCode = QStringLiteral("wepz");
        context.profile.versionLabel = QStringLiteral("V0.5");
        context.profile.windowCaption = QStringLiteral("Halvorsett WEPZ V0.5");
        context.settings.settingsPath = root + QStringLiteral("/local/Velmar/Halvorsett/wepz/setting.json");
        context.programPath = programFolder + QStringLiteral("/halvorsett");
        context.commandLine = programFolder + QStringLiteral("/halvorsett --replay-delay-ms 5");
        context.build = {QStringLiteral("0123456789ab"), QStringLiteral("2025-03-09T13:00:00Z"),
                         QStringLiteral("Mar  9 2025 14:00:00")};
        context.fallbackFolder = fallback;
        context.now = [] { return FixedStart(); };
        return context;
    }
};

// Every line of a step log after its byte-order mark; fails the test on a CR or a missing mark.
inline QStringList LogLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << path.toStdString();
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith('\n') || bytes == "\xEF\xBB\xBF");
    bytes.remove(0, 3);
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

inline QJsonObject ParseObject(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    EXPECT_TRUE(doc.isObject()) << text.toStdString();
    return doc.object();
}

// The keys of a compact JSON object text in the order written (top level only).
inline QStringList TopLevelKeys(const QString& json)
{
    QStringList keys;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    qsizetype keyStart = -1;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const QChar c = json[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"') {
                inString = false;
                if (keyStart >= 0 && depth == 1 && i + 1 < json.size() && json[i + 1] == u':')
                    keys << json.mid(keyStart, i - keyStart);
                keyStart = -1;
            }
            continue;
        }
        if (c == u'"') {
            inString = true;
            keyStart = i + 1;
        } else if (c == u'{' || c == u'[') {
            ++depth;
        } else if (c == u'}' || c == u']') {
            --depth;
        }
    }
    return keys;
}

}  // namespace hvtest
