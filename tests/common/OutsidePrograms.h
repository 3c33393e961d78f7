#pragma once
// Running the outside programs that judge our files (python3 with openpyxl, LibreOffice),
// always with an argument list and a time limit.

#include <QByteArray>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace hvtest {

struct ProgramRun {
    bool started = false;
    bool finished = false;
    int exitCode = -1;  // -1 when the program crashed, was killed or never ran
    QByteArray out;
    QByteArray err;
    bool ok() const { return finished && exitCode == 0; }
};

inline ProgramRun RunProgram(const QString& program, const QStringList& args, const QByteArray& input = {},
                             int timeoutMs = 300000)
{
    ProgramRun run;
    QProcess p;
    p.start(program, args);
    run.started = p.waitForStarted(30000);
    if (!run.started)
        return run;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    run.finished = p.waitForFinished(timeoutMs);
    if (!run.finished) {
        p.kill();
        p.waitForFinished();
    }
    run.exitCode = run.finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

// Debian's python3, which has openpyxl; another python3 may come first on PATH.
inline const QString kPython = QStringLiteral("/usr/bin/python3");

inline bool PythonAvailable()
{
    return QFileInfo::exists(kPython);
}

inline ProgramRun RunPython(const QString& script, const QStringList& args = {}, const QByteArray& input = {},
                            int timeoutMs = 300000)
{
    return RunProgram(kPython, QStringList{QStringLiteral("-c"), script} + args, input, timeoutMs);
}

// HV_TEST_SKIP_SOFFICE hides LibreOffice: the sanitizer run leaves its judgement to the normal run,
// where it costs a tenth of the time.
inline QString SofficePath()
{
    if (qEnvironmentVariableIsSet("HV_TEST_SKIP_SOFFICE"))
        return {};
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

inline bool SofficeAvailable()
{
    return !SofficePath().isEmpty();
}

// LibreOffice converts every file into outDir with a private profile (each start takes seconds, so
// callers pass files in batches). Returns the outputs that exist: LibreOffice's exit code says
// little. `format` may carry a filter ("csv:Text - txt - csv (StarCalc):44,34,76"). A start on a fresh
// profile now and then ends without converting anything (seen on a loaded machine), so the files left
// unconverted are tried once more, on a profile of their own.
inline QStringList SofficeConvert(const QString& format, const QStringList& files, const QString& outDir,
                                  QString* log = nullptr, int timeoutMs = 300000)
{
    const QString soffice = SofficePath();
    if (soffice.isEmpty())
        return {};
    const QString extension = format.section(QLatin1Char(':'), 0, 0);
    const auto target = [&](const QString& file) {
        return outDir + QLatin1Char('/') + QFileInfo(file).completeBaseName() + QLatin1Char('.') + extension;
    };
    QStringList left = files;
    if (log != nullptr)
        log->clear();
    for (int start = 0; start < 2 && !left.isEmpty(); ++start) {
        QTemporaryDir profile;
        if (!profile.isValid())
            break;
        QStringList args{QStringLiteral("--headless"),
                         QStringLiteral("--norestore"),
                         QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                         QStringLiteral("--convert-to"),
                         format,
                         QStringLiteral("--outdir"),
                         outDir};
        args += left;
        const ProgramRun run = RunProgram(soffice, args, {}, timeoutMs);
        if (log != nullptr)
            *log += QString::fromUtf8(run.out + run.err);
        left.removeIf([&](const QString& file) { return QFileInfo::exists(target(file)); });
    }
    QStringList outputs;
    for (const QString& file : files)
        if (QFileInfo::exists(target(file)))
            outputs << target(file);
    return outputs;
}

// Every cell of every sheet as openpyxl reads it: "Sheet!A1" -> value; a failed read fails the test.
inline QJsonObject OpenpyxlCells(const QString& path)
{
    const ProgramRun run =
        RunPython(QStringLiteral("import sys, json, openpyxl\nout = {}\n"
                                 "for ws in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
                                 "    for row in ws.iter_rows():\n"
                                 "        for c in row:\n"
                                 "            if c.value is not None:\n"
                                 "                out[ws.title + '!' + c.coordinate] = c.value\n"
                                 "print(json.dumps(out))\n"),
                  {path});
    EXPECT_TRUE(run.ok()) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out).object();
}

// The cells whose values differ, with their new values; a cell emptied takes null.
inline QJsonObject ChangedCells(const QJsonObject& before, const QJsonObject& after)
{
    QJsonObject changed;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (before.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()))
            changed.insert(it.key(), QJsonValue::Null);
    return changed;
}

}  // namespace hvtest
